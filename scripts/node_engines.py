#!/usr/bin/env python3
"""Tells whether a Node.js version satisfies every package of a lock file.

Each package in an npm lock file may name the Node.js versions it runs on
(its "engines" field, an npm version range such as "^20.19.0 || >=22.12.0").
A node fits the page tools only when it satisfies all of them, so the check
is against each range, not a major number. The ranges are read as npm reads
them: "||" between alternatives, spaces between comparators that must all
hold, "a - b" hyphen ranges, partial and "x" versions, "^", "~", "=", "<",
"<=", ">" and ">=". A range in any other form is reported as not understood
rather than guessed at.

    node_engines.py <package-lock.json> <node version, such as v22.24.0 or 22.24.0>

Exits 0 when the version fits; 1 when it does not, listing the ranges it
misses; 2 when the lock file or the version cannot be read.
"""

import json
import re
import sys

# A (possibly partial) version as ranges write it: "1", "1.2", "1.2.3",
# with "x", "X" or "*" for any part, an optional "v" or "=" before it.
PARTIAL = re.compile(r"^[v=]*(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?$")
COMPARATOR = re.compile(r"^(<=|>=|<|>|=|\^|~>|~)?\s*(\S+)$")
INFINITY = (float("inf"), 0, 0)


class RangeError(ValueError):
    pass


def parse_partial(text):
    """The parts given, as ints, up to the first wildcard or missing one."""
    match = PARTIAL.match(text)
    if not match:
        raise RangeError(f'"{text}" is not a version')
    parts = []
    for part in match.groups():
        if part is None or part in ("x", "X", "*"):
            break
        parts.append(int(part))
    return parts


def parse_version(text):
    """An exact version such as "v22.24.0": prereleases and builds are not node releases."""
    parts = parse_partial(text.strip())
    if len(parts) != 3:
        raise RangeError(f'"{text}" is not a full version')
    return tuple(parts)


def bump(parts):
    """The first version after every version that starts with these parts."""
    bumped = parts[:-1] + [parts[-1] + 1]
    return tuple(bumped + [0] * (3 - len(bumped)))


def floor(parts):
    return tuple(parts + [0] * (3 - len(parts)))


def interval(operator, parts):
    """The versions one comparator admits, as [low, high) with inclusive flags."""
    # Each bound: (version, inclusive).
    low, high = ((0, 0, 0), True), (INFINITY, False)
    if not parts:
        return (low, high) if operator in ("", "=", ">=", "<=", "^", "~", "~>") else (low, ((0, 0, 0), False))
    exact = len(parts) == 3
    if operator in ("", "="):
        if exact:
            return (floor(parts), True), (floor(parts), True)
        return (floor(parts), True), (bump(parts), False)
    if operator == ">=":
        return (floor(parts), True), high
    if operator == ">":
        return ((floor(parts), False) if exact else (bump(parts), True)), high
    if operator == "<":
        return low, (floor(parts), False)
    if operator == "<=":
        return low, ((floor(parts), True) if exact else (bump(parts), False))
    if operator in ("~", "~>"):
        return (floor(parts), True), (bump(parts[:2] if len(parts) > 1 else parts), False)
    if operator == "^":
        # Up to the next change of the first non-zero part given; "^0.0" and "^0" keep their last part.
        significant = next((i for i, part in enumerate(parts) if part != 0), len(parts) - 1)
        return (floor(parts), True), (bump(parts[: significant + 1]), False)
    raise RangeError(f'"{operator}" is not a comparator')


def admits(bounds, version):
    (low, low_inclusive), (high, high_inclusive) = bounds
    above = version > low or (low_inclusive and version == low)
    below = version < high or (high_inclusive and version == high)
    return above and below


def comparators(text):
    """The comparators of one alternative, each as (operator, version parts)."""
    text = text.strip()
    hyphen = re.match(r"^(\S+)\s+-\s+(\S+)$", text)
    if hyphen:
        return [(">=", parse_partial(hyphen.group(1))), ("<=", parse_partial(hyphen.group(2)))]
    if text in ("", "*", "x", "X"):
        return [("", [])]
    # An operator may stand apart from its version: ">= 12.0.0".
    tokens = re.sub(r"(<=|>=|<|>|=|\^|~>|~)\s+", r"\1", text).split()
    result = []
    for token in tokens:
        match = COMPARATOR.match(token)
        if not match:
            raise RangeError(f'"{token}" is not a comparator')
        result.append((match.group(1) or "", parse_partial(match.group(2))))
    return result


def satisfies(version, range_text):
    """Whether the version lies in the range; RangeError when the range is not understood."""
    for alternative in range_text.split("||"):
        if all(admits(interval(op, parts), version) for op, parts in comparators(alternative)):
            return True
    return False


def node_ranges(lock):
    """Every Node.js range the lock file's packages ask, each with the packages asking it."""
    ranges = {}
    for path, package in lock.get("packages", {}).items():
        engines = package.get("engines")
        # npm reads only an object here; a few old packages still give a list.
        wanted = engines.get("node") if isinstance(engines, dict) else None
        if wanted:
            ranges.setdefault(wanted, []).append(path.rsplit("node_modules/", 1)[-1] or "(the project)")
    return ranges


def misses(version, lock):
    """The ranges the version does not satisfy, with who asks each."""
    return [(wanted, who) for wanted, who in node_ranges(lock).items() if not satisfies(version, wanted)]


def main(argv):
    if len(argv) != 3:
        print("usage: node_engines.py <package-lock.json> <node version>", file=sys.stderr)
        return 2
    try:
        version = parse_version(argv[2])
    except RangeError as error:
        print(f"node_engines: {error}", file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as file:
            lock = json.load(file)
        missed = misses(version, lock)
    except (OSError, ValueError) as error:
        print(f"node_engines: {argv[1]}: {error}", file=sys.stderr)
        return 2
    for wanted, who in missed:
        shown = ", ".join(who[:3]) + (f" and {len(who) - 3} more" if len(who) > 3 else "")
        print(f'"{wanted}" (asked by {shown})')
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
