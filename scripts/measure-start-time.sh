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
runs=9 exe=
while (($#)); do
  case "$1" in
    --exe) exe=$2; shift ;;
    *) runs=$1 ;;
  esac
  shift
done

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBO_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target zembo zembo_first_paint_timer >/dev/null

if [ -z "${DISPLAY:-}" ]; then
  source scripts/virtual-display.sh
  zembo_start_virtual_display
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; if declare -F zembo_stop_virtual_display >/dev/null; then zembo_stop_virtual_display; fi' EXIT

times=()
for run in $(seq 1 "$runs"); do
  home="$scratch/$run"
  mkdir -p "$home"/{home,data,config,cache,runtime}
  chmod 700 "$home" "$home"/*
  ms=$(HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" LOCALAPPDATA="$home/data" \
    "$build/src/app/zembo_first_paint_timer" "${exe:-$build/src/zembo}")
  echo "run $run: $ms ms"
  times+=("$ms")
  sleep 1
done

median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}')
echo "median of $runs starts to the quick panel's first drawn frame: $median ms"
