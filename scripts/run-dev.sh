#!/usr/bin/env bash
# Works on the pages: starts the page development server (Vite, from pages/)
# and Zembo's development build, whose windows load every page from that
# server instead of the embedded pages, so a saved change to a page shows in
# the running program at once, without a rebuild. The address is
# ZEMBO_PAGES_DEV_SERVER, by default http://127.0.0.1:5173; only a loopback
# address is accepted. Without a display Zembo runs on a private virtual
# display, as with scripts/run.sh (both through scripts/start-zembo.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source scripts/prepare-build.sh
zembo_prepare_build

address=${ZEMBO_PAGES_DEV_SERVER:-http://127.0.0.1:5173}
build=build/dev
# The configuration refuses any address that is not a loopback origin.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBO_BENCHMARKS=OFF \
  -DZEMBO_PAGES_DEV_SERVER="$address" >/dev/null
cmake --build "$build" --target zembo

host_port=${address#http://}
port=${host_port##*:}
host=${host_port%:*}
host=${host#[}
host=${host%]}

(cd pages && exec node node_modules/vite/bin/vite.js --config vite.dev-server.config.js --host "$host" --port "$port") &
vite_pid=$!
trap 'kill "$vite_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; then break; fi
  kill -0 "$vite_pid" 2>/dev/null || { echo "The page development server did not start; its reason is above." >&2; exit 1; }
  sleep 0.1
done

# Not exec'd: the page development server is stopped when Zembo ends.
scripts/start-zembo.sh "$build/src/zembo" "$@"
