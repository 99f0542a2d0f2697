#!/usr/bin/env bash
# Sets up, builds and starts Zembo (scripts/start-zembo.sh): without a
# display on a private virtual one, with a screenshot a person can look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup-deps.sh
source scripts/pages-deps.sh
zembo_install_page_deps

# Only the program: the tests and measuring aids are left to their scripts.
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBO_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target zembo

exec scripts/start-zembo.sh "$build/src/zembo" "$@"
