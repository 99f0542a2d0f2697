#!/usr/bin/env bash
# Measures the idle footprint of the host: the three declared windows loaded
# and hidden, one state event a second to every page. Sums PSS (from
# smaps_rollup) and CPU time over the whole process tree (the program and its
# web and network processes) from /proc.
#
#   scripts/measure-footprint.sh [seconds] [--engine]
#     (default 60, after 15 s of warm-up). With --engine the state events come
#     from the real engine loop, whose thread's own CPU is reported too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
driver_args=("${@:2}")

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBO_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target zembo_footprint_driver >/dev/null

if [ -z "${DISPLAY:-}" ]; then
  source scripts/virtual-display.sh
  zembo_start_virtual_display
fi

out=$(mktemp)
"$build/src/app/zembo_footprint_driver" "${driver_args[@]}" >"$out" 2>/dev/null &
driver=$!
stop() {
  kill "$driver" 2>/dev/null || true
  rm -f "$out"
  if declare -F zembo_stop_virtual_display >/dev/null; then zembo_stop_virtual_display; fi
}
trap stop EXIT

tree() {  # the driver and all its descendants
  local pids=("$1") i=0
  while [ $i -lt ${#pids[@]} ]; do
    for child in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$child"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}
cpu_ticks() {  # utime + stime over the tree
  local total=0
  for pid in $(tree "$driver"); do
    read -r -a f < <(sed 's/^.*) //' /proc/"$pid"/stat 2>/dev/null || echo)
    [ ${#f[@]} -gt 12 ] && total=$((total + f[11] + f[12]))
  done
  echo $total
}
pss_kib() {
  local total=0
  for pid in $(tree "$driver"); do
    kib=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || echo 0)
    total=$((total + ${kib:-0}))
  done
  echo $total
}

thread_ns() {  # CPU time of one thread of the driver, in nanoseconds
  awk '{print $1}' /proc/"$driver"/task/"$1"/schedstat 2>/dev/null || echo 0
}

sleep "${ZEMBO_WARMUP_SECONDS:-15}"
loop_tid=$(awk '/^engine loop thread/ {print $4}' "$out")
[ -n "$loop_tid" ] && loop_start=$(thread_ns "$loop_tid")
start_ticks=$(cpu_ticks)
start_time=$(date +%s.%N)
sleep "$seconds"
end_ticks=$(cpu_ticks)
end_time=$(date +%s.%N)
[ -n "$loop_tid" ] && loop_end=$(thread_ns "$loop_tid")
hz=$(getconf CLK_TCK)

for pid in $(tree "$driver"); do
  printf '  %-28s PSS %6.1f MB\n' "$(basename "$(readlink /proc/"$pid"/exe)")" \
    "$(awk '/^Pss:/ {print $2 / 1024}' /proc/"$pid"/smaps_rollup 2>/dev/null)"
done
awk -v t0="$start_time" -v t1="$end_time" -v c0="$start_ticks" -v c1="$end_ticks" -v hz="$hz" -v pss="$(pss_kib)" \
  'BEGIN { printf "PSS %.1f MB, CPU %.2f %% of one core over %.0f s\n", pss / 1024, 100 * (c1 - c0) / hz / (t1 - t0), t1 - t0 }'
if [ -n "$loop_tid" ]; then
  awk -v t0="$start_time" -v t1="$end_time" -v c0="$loop_start" -v c1="$loop_end" \
    'BEGIN { printf "engine loop thread: CPU %.4f %% of one core (%.1f ms)\n", 100 * (c1 - c0) / 1e9 / (t1 - t0), (c1 - c0) / 1e6 }'
fi
cat "$out"
