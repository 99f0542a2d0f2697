#!/usr/bin/env bash
# Works on the pages: starts the page development server (Vite, from pages/)
# and Zembo's development build, whose windows load every page from that
# server instead of the embedded pages, so a saved change to a page shows in
# the running program at once, without a rebuild. The address is
# ZEMBO_PAGES_DEV_SERVER, by default http://127.0.0.1:5173; only a loopback
# address is accepted. It refuses to start while another program answers at
# that address, and starts Zembo only once the server it started answers
# there. Without a display Zembo runs on a private virtual display, as with
# scripts/run.sh (both through scripts/start-zembo.sh).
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

host_port=${address#http://}
port=${host_port##*:}
host=${host_port%:*}
host=${host#[}
host=${host%]}

answers() { (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; }

# Whether process $1 holds a socket listening on the port.
holds_the_port() {
  local hex inode
  hex=$(printf ':%04X' "$port")
  for inode in $(awk -v port="$hex" '$4 == "0A" && substr($2, length($2) - 4) == port { print $10 }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null); do
    if readlink "/proc/$1"/fd/* 2>/dev/null | grep -xF "socket:[$inode]" >/dev/null; then return 0; fi
  done
  return 1
}

# The pages of a development build reach every command as Zembo's own, so
# they must come from the server started here and from no other program.
if answers; then
  echo "Another program already answers at $address: end it, or give the page development server another" \
    "address with ZEMBO_PAGES_DEV_SERVER." >&2
  exit 1
fi

cmake --build "$build" --target zembo

(cd pages && exec node node_modules/vite/bin/vite.js --config vite.dev-server.config.js --host "$host" --port "$port") &
vite_pid=$!
trap 'kill "$vite_pid" 2>/dev/null || true' EXIT
wait_limit=30
deadline=$((SECONDS + wait_limit))
until answers && holds_the_port "$vite_pid"; do
  kill -0 "$vite_pid" 2>/dev/null || { echo "The page development server did not start; its reason is above." >&2; exit 1; }
  if ((SECONDS >= deadline)); then
    if answers; then
      echo "Another program answers at $address, not the page development server started here." >&2
    else
      echo "The page development server did not answer at $address within $wait_limit seconds." >&2
    fi
    exit 1
  fi
  sleep 0.1
done

# Not exec'd: the page development server is stopped when Zembo ends.
scripts/start-zembo.sh "$build/src/zembo" "$@"
