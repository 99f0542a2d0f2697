#!/usr/bin/env python3
"""Writes the compile database clang-tidy reads, made from the test build's.

The test build compiles with g++, sanitizers and -Werror, maybe through a
compiler launcher. clang-tidy parses each command as clang would, so only what
shapes the code it sees is kept: include folders, macros, the language
standard and the warnings asked for. Flags clang may not know (code
generation, sanitizers, gcc-only options) and -Werror are dropped, so a gcc
flag added to the build later cannot break the lint. Each source file is kept
once (some are compiled into several targets), and only our own sources: none
that the build generates, and no tests or benchmarks (their headers still are
checked where the program's sources include them). Linting the tests as well
would double the time the lint takes, and most of what it would flag there is
how tests set up their environment.

    tidy_compile_commands.py <build compile_commands.json> <repository root> <output folder>
"""

import json
import os
import re
import shlex
import sys

# Options whose value is the next argument, and which are kept with it.
KEPT_WITH_VALUE = {"-I", "-isystem", "-iquote", "-idirafter", "-D", "-U", "-include", "-imacros"}
# Options whose value is the next argument, and which are dropped with it.
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ", "-x", "-Xlinker", "-arch", "--param"}
# Sources that only tests and benchmarks are built from.
TEST_ONLY = re.compile(r"(_test|_benchmark)\.cpp$|/testing/")
KEPT_PREFIXES = ("-I", "-isystem", "-iquote", "-idirafter", "-D", "-U", "-std=", "-include", "-imacros")


def arguments_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def compiler_index(args):
    """Skips launchers such as ccache: the compiler is the first argument that
    is not one, and everything after it is its own."""
    for i, arg in enumerate(args):
        if os.path.basename(arg) not in ("ccache", "sccache", "distcc"):
            return i
    return len(args)


def keep_flags(args):
    kept = []
    i = 0
    while i < len(args):
        arg = args[i]
        if arg in KEPT_WITH_VALUE and i + 1 < len(args):
            kept += [arg, args[i + 1]]
            i += 2
            continue
        if arg in DROPPED_WITH_VALUE:
            i += 2
            continue
        if arg == "-pthread" or arg.startswith(KEPT_PREFIXES):
            kept.append(arg)
        elif arg.startswith("-W") and not arg.startswith(("-Werror", "-Wl,", "-Wa,", "-Wp,")):
            kept.append(arg)
        i += 1
    return kept


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    database, root, out_dir = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
    build_dir = os.path.join(root, "build") + os.sep
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)

    seen = set()
    out = []
    for entry in entries:
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if not source.startswith(root + os.sep) or source.startswith(build_dir) or source in seen:
            continue
        if TEST_ONLY.search(source[len(root):]):
            continue
        seen.add(source)
        args = arguments_of(entry)
        args = args[compiler_index(args):]
        flags = keep_flags(args[1:])
        # clang reads the gcc warning list; a name it does not know is no finding.
        command = ["clang++-19"] + flags + ["-Wno-unknown-warning-option", "-c", source]
        out.append({"directory": entry["directory"], "file": source, "arguments": command})

    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(out, f, indent=1)
    print(len(out))


if __name__ == "__main__":
    main()
