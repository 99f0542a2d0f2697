#!/usr/bin/env bash
# Measures how long Zembo takes from the start of its process to the first
# frame of the quick panel with its page drawn, over several starts, each
# with fresh private folders (a first start: storage created, database
# migrated). Prints every run and the median in milliseconds.
#
#   scripts/measure-start-time.sh [runs] [--exe PATH]
#     runs         default 9
#     --exe PATH   this Zembo executable (a kept copy of another build, to
#                  compare two builds in turn) in place of build/release's
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/measuring.sh
zembo_read_count_and_exe 9 "$@"
runs=$zembo_count

build=build/release
zembo_build_release_targets zembo zembo_first_paint_timer

if [ -z "${DISPLAY:-}" ]; then
  source scripts/virtual-display.sh
  zembo_start_virtual_display
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; if declare -F zembo_stop_virtual_display >/dev/null; then zembo_stop_virtual_display; fi' EXIT

times=()
for run in $(seq 1 "$runs"); do
  zembo_private_folders "$scratch/$run"
  ms=$(env "${zembo_private[@]}" "$build/src/app/zembo_first_paint_timer" "${zembo_exe:-$build/src/zembo}")
  echo "run $run: $ms ms"
  times+=("$ms")
  sleep 1
done

median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}')
echo "median of $runs starts to the quick panel's first drawn frame: $median ms"
