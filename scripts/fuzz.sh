#!/usr/bin/env bash
# Builds every libFuzzer target (clang 19, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes it.
#
#   ./scripts/fuzz.sh [target] [seconds]   each target in turn, or only the one
#                                          named, for `seconds` each (default 600)
#   ./scripts/fuzz.sh --smoke [counts]     each target on its seed corpus plus a
#                                          few seconds; writes "<passed> <failed>"
#                                          to the counts file (the test command)
#
# New inputs found by a long run are kept in build/fuzz/corpus/<target>.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

smoke=false
counts_file=/dev/null
if [ "${1:-}" = "--smoke" ]; then
  smoke=true
  counts_file=${2:-/dev/null}
  seconds=4
else
  only=""
  if [ -n "${1:-}" ] && ! [[ "$1" =~ ^[0-9]+$ ]]; then
    only=$1
    shift
  fi
  seconds=${1:-600}
fi

fail_build() {
  echo "$1" >&2
  echo "0 1" >"$counts_file"
  exit 1
}

bash scripts/setup-deps.sh || fail_build "fuzz: could not install the build dependencies"

build=build/fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang-19 CXX=clang++-19 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEMBO_FUZZ=ON -DZEMBO_BENCHMARKS=OFF -DZEMBO_SANITIZE=ON "${launcher[@]}" >/dev/null ||
  fail_build "fuzz: configuring the fuzz build failed"
cmake --build "$build" --target fuzzers || fail_build "fuzz: building the fuzz targets failed"

# Crash reports name our functions and lines.
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-19/bin/llvm-symbolizer}

passed=0
failed=0
found=false
while read -r name program seeds max_len; do
  [ -n "$name" ] || continue
  if ! $smoke && [ -n "$only" ] && [ "$name" != "$only" ]; then continue; fi
  found=true
  if $smoke; then
    corpus=$(mktemp -d)
  else
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
  fi
  echo "== $name: ${seconds}s on $seeds"
  # New inputs go to the first folder; the committed seeds are only read.
  if "$program" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/$name-" "$corpus" "$seeds" >"$build/$name.log" 2>&1; then
    passed=$((passed + 1))
    echo "fuzz $name: passed ($(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/$name.log" | grep -Eo '[0-9]+$') inputs)"
  else
    failed=$((failed + 1))
    tail -n 40 "$build/$name.log"
    echo "fuzz $name: FAILED (log: $build/$name.log)"
  fi
  $smoke && rm -rf "$corpus"
done <"$build/fuzzers.txt"

$found || fail_build "fuzz: no target named '$only' (see $build/fuzzers.txt)"
echo "Fuzz targets passed: $passed, failed: $failed"
echo "$passed $failed" >"$counts_file"
[ "$failed" -eq 0 ]
