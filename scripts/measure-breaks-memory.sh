#!/usr/bin/env bash
# What Zembo keeps after each break: starts Zembo ("--autostart") with fresh
# private folders on a private virtual display, its blink break every minute
# (the others at their defaults), the pointer moved every 2 s so active time
# counts, and a few seconds after each completed break prints the anonymous
# memory (smaps_rollup) of Zembo's process, its web processes, its network
# process and the whole tree. At the end: the growth from break 10 to the
# last, per break, which is what a working day adds up. The overlays' web
# process ends with each break, so the figures are what stays between breaks.
#
#   scripts/measure-breaks-memory.sh [options]
#     --minutes N        how long to run (default 130: about 60 breaks, as the
#                        other breaks come between the blink breaks)
#     --exe PATH         run this Zembo executable (a kept copy of another
#                        build) instead of building build/release
#     --zembo-env V=X    extra environment for Zembo (repeatable)
#     --settle N         seconds after a break before sampling (default 8)
#     --csv FILE         also write the rows to FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

minutes=130 exe= settle=8 csv=
zembo_env=()
while (($#)); do
  case "$1" in
    --minutes) minutes=$2; shift ;;
    --exe) exe=$2; shift ;;
    --zembo-env) zembo_env+=("$2"); shift ;;
    --settle) settle=$2; shift ;;
    --csv) csv=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

source scripts/measuring.sh
if [ -z "$exe" ]; then
  source scripts/prepare-build.sh
  zembo_prepare_build >/dev/null
  zembo_build_release_targets zembo
  exe=build/release/src/zembo
fi
if ! command -v xdotool >/dev/null; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends xdotool >/dev/null
fi

source scripts/virtual-display.sh
zembo_start_virtual_display
scratch=$(mktemp -d)
zembo= zembo_mover_pid=
stop() {
  [ -z "$zembo_mover_pid" ] || kill "$zembo_mover_pid" 2>/dev/null || true
  if [ -n "$zembo" ]; then
    kill "$zembo" 2>/dev/null || true
    wait "$zembo" 2>/dev/null || true
  fi
  rm -rf "$scratch"
  zembo_stop_virtual_display
}
trap stop EXIT

zembo_private_folders "$scratch"
zembo_blink_every_minute "$exe"
zembo_start_pointer_mover 2

env "${zembo_private[@]}" "${zembo_env[@]}" "$exe" --autostart >"$scratch/zembo.out" 2>&1 &
zembo=$!

anon_kib() { awk '/^Anonymous:/ { print $2; found = 1 } END { if (!found) print 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
completed() { cat "$scratch"/data/Zembo/logs/events-*.jsonl 2>/dev/null | grep -c '"type":"break_completed"' || true; }

header="break,minute,zembo_mib,web_mib,network_mib,tree_mib"
echo "$header"
[ -z "$csv" ] || echo "$header" >"$csv"
started=$SECONDS seen=0
# The first sample from break 10 on, and the last.
base_break= base_web= base_tree= last_web= last_tree=
while ((SECONDS - started < minutes * 60)); do
  sleep 1
  kill -0 "$zembo" 2>/dev/null || { echo "Zembo ended early; its output:" >&2; cat "$scratch/zembo.out" >&2; exit 1; }
  n=$(completed)
  ((n > seen)) || continue
  seen=$n
  sleep "$settle"
  main=$(anon_kib "$zembo") web=0 network=0
  for child in $(pgrep -P "$zembo"); do
    case "$(cat "/proc/$child/comm" 2>/dev/null)" in
      WebKitWebProces) web=$((web + $(anon_kib "$child"))) ;;
      WebKitNetworkPr) network=$((network + $(anon_kib "$child"))) ;;
    esac
  done
  tree=$((main + web + network))
  if [ -z "$base_break" ] && ((n >= 10)); then base_break=$n base_web=$web base_tree=$tree; fi
  last_web=$web last_tree=$tree
  row=$(awk -v b="$n" -v m="$(((SECONDS - started) / 60))" -v z="$main" -v w="$web" -v k="$network" -v t="$tree" \
    'BEGIN { printf "%d,%d,%.1f,%.1f,%.1f,%.1f", b, m, z / 1024, w / 1024, k / 1024, t / 1024 }')
  echo "$row"
  [ -z "$csv" ] || echo "$row" >>"$csv"
done

if [ -z "$base_break" ] || ((seen <= base_break)); then
  echo "no break after the tenth was sampled: nothing to report"
  exit 0
fi
awk -v a="$base_break" -v n="$seen" -v w0="$base_web" -v wn="$last_web" -v t0="$base_tree" -v tn="$last_tree" 'BEGIN {
  printf "from break %d to break %d: web processes %+.1f MiB (%+.2f MiB a break), whole tree %+.1f MiB (%+.2f MiB a break)\n",
    a, n, (wn - w0) / 1024, (wn - w0) / 1024 / (n - a), (tn - t0) / 1024, (tn - t0) / 1024 / (n - a)
}'
