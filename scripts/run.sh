#!/usr/bin/env bash
# Sets up, builds and starts Zembo. Without a display it starts a private
# virtual one and writes a screenshot of it a person can look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup-deps.sh
source scripts/pages-deps.sh
zembo_install_page_deps

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBO_BENCHMARKS=OFF >/dev/null
cmake --build "$build"

exe="$build/src/zembo"
if [ ! -x "$exe" ]; then
  echo "The desktop application is not built yet: the core library and its tests were built in $build."
  exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
  source scripts/virtual-display.sh
  zembo_start_virtual_display
  mkdir -p .zembo-run
  "$exe" "$@" &
  zembo_pid=$!
  sleep 4
  import -window root .zembo-run/screenshot.png 2>/dev/null || true
  echo "No display was found, so Zembo runs on the virtual display $DISPLAY."
  echo "A screenshot of it is in $root/.zembo-run/screenshot.png. Press Ctrl+C to stop Zembo."
  wait "$zembo_pid"
else
  exec "$exe" "$@"
fi
