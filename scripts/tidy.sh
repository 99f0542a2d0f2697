#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the C++ sources of Zembo in
# the test build, tests and benchmarks aside (see tidy_compile_commands.py),
# in parallel, and fails on any finding.
#
#   ./scripts/tidy.sh [build folder] [file regex]
#
# The build folder (default build/test, which scripts/test.sh makes) must have
# been built: some tests include headers the build generates. With a regex,
# only the sources whose path matches it are checked.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${1:-build/test}
only=${2:-}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing: run scripts/test.sh (or build $build) first." >&2
  exit 1
fi
for tool in clang-tidy-19 run-clang-tidy-19 clang++-19; do
  command -v "$tool" >/dev/null || { echo "tidy: $tool is missing: run scripts/setup-deps.sh." >&2; exit 1; }
done

database="$build/tidy"
count=$(python3 scripts/tidy_compile_commands.py "$build/compile_commands.json" "$root" "$database") || exit 1
[ -n "$only" ] || only=.
echo "clang-tidy: $count sources on $(nproc) cores"

# Headers report only when they are ours; generated ones under build/ do not.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$SECONDS
run-clang-tidy-19 -quiet -p "$database" -j "$(nproc)" \
  -header-filter "^$root/(core|config|src|pages/embed)/" -exclude-header-filter "^$root/build/" \
  -warnings-as-errors '*' "$only" >"$log" 2>&1
rc=$?
elapsed=$((SECONDS - start))

# Progress lines name each file and its time; keep the findings and say which
# sources took longest, so a slow check shows up.
grep -vE '^\[ *[0-9]+/[0-9]+\]\[[0-9.]+s\] ' "$log" | grep -vE '^(Running clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|Enabled checks|clang-tidy-19 .*)$' | sed '/^$/d'
echo "clang-tidy: slowest sources:"
grep -oE '^\[ *[0-9]+/[0-9]+\]\[[0-9.]+s\] .*' "$log" | sed -E 's/^\[[^]]*\]\[([0-9.]+)s\] .* ([^ ]+)$/\1 \2/' |
  sort -rn | head -n 5 | sed "s|$root/||; s/^/  /"
findings=$(grep -cE '(warning|error): .*\[[a-z0-9.,-]+\]$' "$log")
echo "clang-tidy: $findings findings in ${elapsed}s"
[ "$rc" -eq 0 ] && [ "$findings" -eq 0 ]
