#!/usr/bin/env bash
# Sets up, builds and starts Zembo. Without a display it starts a private
# virtual one and writes a screenshot of it a person can look at.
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

exe="$build/src/zembo"
if [ -n "${DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi

source scripts/virtual-display.sh
zembo_start_virtual_display
mkdir -p .zembo-run
"$exe" "$@" &
zembo_pid=$!
stop_zembo() { kill "$zembo_pid" 2>/dev/null || true; }
trap 'stop_zembo; zembo_stop_virtual_display' EXIT
trap 'exit 0' INT TERM

# Waits for the first window (the quick panel unless a switch asks for
# another), then gives its page a moment to draw before the screenshot.
shown=""
for _ in $(seq 1 200); do
  kill -0 "$zembo_pid" 2>/dev/null || break
  for title in "Zembo" "Zembo Settings" "Zembo Dashboard"; do
    if xwininfo -name "$title" 2>/dev/null | grep -q 'IsViewable'; then shown=$title; break 2; fi
  done
  sleep 0.1
done
if ! kill -0 "$zembo_pid" 2>/dev/null; then
  wait "$zembo_pid" || true
  echo "Zembo ended during its start; its reason is above." >&2
  exit 1
fi
sleep 1.5
import -window root .zembo-run/screenshot.png 2>/dev/null || true
echo "No display was found, so Zembo runs on the virtual display $DISPLAY${shown:+ and shows the window \"$shown\"}."
echo "A screenshot of it is in $root/.zembo-run/screenshot.png. Press Ctrl+C to stop Zembo."
wait "$zembo_pid"
