#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test of Zembo: the C++ tests through CTest, window tests on a
# private virtual display, ESLint and the page tests, a short run of every
# fuzz target, and beside them all clang-tidy; then checks that the tree is
# formatted. Ends with one summary line.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup-deps.sh || exit 1
source scripts/pages-deps.sh
zembo_install_page_deps || exit 1

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEMBO_SANITIZE=ON >/dev/null || exit 1
cmake --build "$build" || exit 1

source scripts/virtual-display.sh
zembo_start_virtual_display

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

passed=0
failed=0

# clang-tidy needs only the build just made. It runs beside the tests at the
# lowest CPU priority, so it takes only what they leave idle (most of the
# window tests wait on the display) and cannot slow a timed window test down.
tidy_log=$(mktemp)
chrt --idle 0 scripts/tidy.sh "$build" >"$tidy_log" 2>&1 &
tidy_pid=$!

ctest_log=$(mktemp)
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 2>&1 | tee "$ctest_log"
ctest_rc=${PIPESTATUS[0]}
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -n1)
if [ -n "$line" ]; then
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
elif [ "$ctest_rc" -ne 0 ]; then
  failed=$((failed + 1))
fi

# The page project reports its own counts as "<passed> <failed>" into the file it is given.
if [ -x pages/scripts/test.sh ]; then
  counts=$(mktemp)
  pages/scripts/test.sh "$counts"
  pages_rc=$?
  if [ -s "$counts" ]; then
    read -r p f <"$counts"
    passed=$((passed + p))
    failed=$((failed + f))
  elif [ "$pages_rc" -ne 0 ]; then
    failed=$((failed + 1))
  fi
fi

# Every fuzz target must still build and get through its seeds and a few
# seconds of fuzzing; the long runs stay with scripts/fuzz.sh.
counts=$(mktemp)
scripts/fuzz.sh --smoke "$counts"
fuzz_rc=$?
if [ -s "$counts" ]; then
  read -r p f <"$counts"
  passed=$((passed + p))
  failed=$((failed + f))
elif [ "$fuzz_rc" -ne 0 ]; then
  failed=$((failed + 1))
fi

# clang-tidy over every C++ source: one check, failed by any finding.
wait "$tidy_pid"
tidy_rc=$?
cat "$tidy_log"
if [ "$tidy_rc" -eq 0 ]; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

# The tree as ./scripts/format.sh leaves it: one check.
if scripts/format.sh --check; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
