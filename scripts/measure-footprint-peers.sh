#!/usr/bin/env bash
# Measures Zembo as a user runs it ("--autostart", idling in the tray) side by
# side with two other break programs, Workrave and Safe Eyes, in one run: all
# three on one private virtual display (Xvfb + openbox), each with its own
# session bus and fresh HOME and XDG folders, the pointer moved every couple
# of seconds so every program's break timers run. After they settle, samples
# each program's whole process tree over the same window: PSS from
# smaps_rollup, CPU time from /proc/PID/stat. Prints one row per program with
# its ratios to Zembo, and what each program's private session bus started
# for it (dconf, accessibility bus, ...) on a row of its own.
#
#   scripts/measure-footprint-peers.sh [options]
#     --seconds N        sampling window (default 60)
#     --settle N         seconds between start and the window (default 30)
#     --only zembo       leave out the peers (quick runs while trying changes)
#     --driver           run the footprint driver (hidden pages, one state
#                        event a second) in place of the real executable
#     --zembo-env V=X    extra environment for Zembo only (repeatable)
#     --zembo-arg A      extra argument for Zembo (repeatable)
#     --exe PATH         run this Zembo executable (a kept copy of another
#                        build, to compare two builds in turn)
#     --slope MINUTES    Zembo alone for MINUTES: its PSS every --interval
#                        seconds (default 60) and the fitted slope in MiB/hour
#     --start [RUNS]     start time to the quick panel's first drawn frame
#                        (scripts/measure-start-time.sh, median of RUNS)
#     --no-build         use build/release as it is
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=60 settle=30 mode=side interval=60 minutes=0 runs=9 build_first=1 use_driver=0
peers=(workrave safeeyes)
zembo_env=() zembo_args=() zembo_exe=
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift ;;
    --settle) settle=$2; shift ;;
    --only) [ "$2" = zembo ] || { echo "--only takes zembo" >&2; exit 2; }; peers=(); shift ;;
    --driver) use_driver=1 ;;
    --zembo-env) zembo_env+=("$2"); shift ;;
    --zembo-arg) zembo_args+=("$2"); shift ;;
    --exe) zembo_exe=$2; shift ;;
    --slope) mode=slope; minutes=$2; peers=(); shift ;;
    --interval) interval=$2; shift ;;
    --start) mode=start; if [[ ${2:-} =~ ^[0-9]+$ ]]; then runs=$2; shift; fi ;;
    --no-build) build_first=0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$mode" = start ]; then
  if [ -x scripts/measure-start-time.sh ]; then exec scripts/measure-start-time.sh "$runs" ${zembo_exe:+--exe "$zembo_exe"}; fi
  echo "no start-time measurement in this tree yet (scripts/measure-start-time.sh)" >&2
  exit 1
fi

build=build/release
if ((build_first)); then
  source scripts/pages-deps.sh
  zembo_install_page_deps >/dev/null
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBO_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build" -j4 --target zembo zembo_footprint_driver >/dev/null
fi

# The peers and the pointer mover come from Debian; install what is missing.
wanted=(xdotool "${peers[@]}")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null ||
    { "${sudo[@]}" apt-get update -q >/dev/null &&
      DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null; }
fi

scratch=$(mktemp -d)
declare -A program_pid bus_pid
mover=
stop_all() {
  [ -z "$mover" ] || kill "$mover" 2>/dev/null || true
  for name in "${!program_pid[@]}"; do
    # The whole tree: some programs leave helpers behind when only the top ends.
    for pid in $(tree "${program_pid[$name]}"); do kill "$pid" 2>/dev/null || true; done
  done
  for name in "${!bus_pid[@]}"; do
    for pid in $(tree "${bus_pid[$name]}"); do kill "$pid" 2>/dev/null || true; done
  done
  sleep 1
  rm -rf "$scratch"
  if declare -F zembo_stop_virtual_display >/dev/null; then zembo_stop_virtual_display; fi
}
trap stop_all EXIT

source scripts/virtual-display.sh
source scripts/measuring.sh
zembo_start_virtual_display
trap stop_all EXIT  # the display script sets its own; this one stops it too

tree() {  # a process and all its descendants
  local pids=("$1") i=0
  [ -d /proc/"$1" ] || return 0
  while [ $i -lt ${#pids[@]} ]; do
    for child in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$child"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}
cpu_ticks() {  # utime + stime over a tree
  local total=0 pid
  for pid in $(tree "$1"); do
    read -r -a f < <(sed 's/^.*) //' /proc/"$pid"/stat 2>/dev/null || echo)
    [ ${#f[@]} -gt 12 ] && total=$((total + f[11] + f[12]))
  done
  echo $total
}
pss_kib() {  # PSS over a tree
  local total=0 pid kib
  for pid in $(tree "$1"); do
    kib=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    total=$((total + ${kib:-0}))
  done
  echo $total
}
# Anonymous memory (heaps, JavaScript, buffers): what a program allocates
# itself, so unlike PSS and private memory it does not change when other
# programs that map the same libraries start or end.
anonymous_kib() {
  local total=0 pid kib
  for pid in $(tree "$1"); do
    kib=$(awk '/^Anonymous:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    total=$((total + ${kib:-0}))
  done
  echo $total
}
# Pages no other process maps. Unlike PSS this does not depend on what else
# runs on the machine (other programs using the same libraries lower PSS),
# so it is the steadier figure when comparing two builds on a busy machine.
private_kib() {
  local total=0 pid kib
  for pid in $(tree "$1"); do
    kib=$(awk '/^Private_(Clean|Dirty):/ {k += $2} END {print k + 0}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    total=$((total + ${kib:-0}))
  done
  echo $total
}
process_name() {
  local pid=$1 exe
  exe=$(basename "$(readlink /proc/"$pid"/exe 2>/dev/null)")
  case "$exe" in
    python3*) echo "$exe $(basename "$(tr '\0' ' ' </proc/"$pid"/cmdline | awk '{print $2}')")" ;;
    *) echo "$exe" ;;
  esac
}

# Starts a program with its own folders and session bus; remembers both PIDs.
start_program() {
  local name=$1
  shift
  local home="$scratch/$name"
  mkdir -p "$home"/{home,data,config,cache,state,runtime}
  # Safe Eyes stops at its first start when its own config folder is missing.
  mkdir -p "$home/config/safeeyes/style"
  chmod 700 "$home" "$home"/*
  local env=(HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
    XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
    LOCALAPPDATA="$home/data")
  local bus
  bus=$(env "${env[@]}" dbus-launch --sh-syntax)
  local address pid
  address=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';$/\1/p" <<<"$bus")
  pid=$(sed -n 's/^DBUS_SESSION_BUS_PID=\([0-9]*\);$/\1/p' <<<"$bus")
  bus_pid[$name]=$pid
  env "${env[@]}" DBUS_SESSION_BUS_ADDRESS="$address" DBUS_SYSTEM_BUS_ADDRESS="$system_bus" "$@" \
    >"$scratch/$name.log" 2>&1 &
  program_pid[$name]=$!
}

# A stand-in system bus with no services: the peers give up parts of
# themselves (Safe Eyes its tray icon) when there is none at all.
system_bus_info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
system_bus=$(head -n1 <<<"$system_bus_info")
bus_pid[system]=$(tail -n1 <<<"$system_bus_info")

if ((use_driver)); then
  zembo=("${zembo_exe:-$build/src/app/zembo_footprint_driver}")
else
  zembo=("${zembo_exe:-$build/src/zembo}" --autostart)
fi
start_program zembo env "${zembo_env[@]}" "${zembo[@]}" "${zembo_args[@]}"
for peer in "${peers[@]}"; do start_program "$peer" "$peer"; done
names=(zembo "${peers[@]}")

# Input every two seconds, so no program counts the user as away.
zembo_start_pointer_mover 2
mover=$zembo_mover_pid

still_running() {
  local name
  for name in "${names[@]}"; do
    [ -d /proc/"${program_pid[$name]}" ] || { echo "$name ended early:"; tail -5 "$scratch/$name.log"; return 1; }
  done
}

if [ "$mode" = slope ]; then
  echo "Zembo's memory every $interval s for $minutes min (minute, PSS MiB, private MiB, anonymous MiB):"
  samples="$scratch/slope"
  sleep "$settle"
  start=$SECONDS
  end=$((start + minutes * 60))
  while [ $SECONDS -le $end ]; do
    still_running || exit 1
    kib=$(pss_kib "${program_pid[zembo]}")
    own=$(private_kib "${program_pid[zembo]}")
    anon=$(anonymous_kib "${program_pid[zembo]}")
    awk -v t=$((SECONDS - start)) -v k="$kib" -v p="$own" -v a="$anon" \
      'BEGIN { printf "%.1f %.1f %.1f %.1f\n", t / 60, k / 1024, p / 1024, a / 1024 }' |
      tee -a "$samples"
    sleep "$interval"
  done
  # Anonymous memory is the figure to trust on a shared machine: PSS and
  # private memory also move when other programs that map the same libraries
  # start or end.
  awk '{ n++; sx += $1; sxx += $1 * $1; for (c = 2; c <= 4; c++) { sy[c] += $c; sxy[c] += $1 * $c } }
    NR == 1 { for (c = 2; c <= 4; c++) first[c] = $c }
    END {
      if (n < 2) { print "too few samples for a slope"; exit }
      d = n * sxx - sx * sx
      split("PSS private anonymous", label, " ")
      for (c = 2; c <= 4; c++)
        printf "fitted slope %s %.2f MiB/hour (first %.1f, mean %.1f)\n", label[c - 1], 60 * (n * sxy[c] - sx * sy[c]) / d, first[c], sy[c] / n
      printf "%d samples\n", n
    }' "$samples"
  # What the run went through, from Zembo's own event journal.
  journal=$(find "$scratch/zembo" -name 'events-*.jsonl' 2>/dev/null)
  if [ -n "$journal" ]; then
    for event in break_warning break_started break_completed break_skipped; do
      printf '%s %s  ' "$event" "$(cat $journal | grep -c "\"$event\"" || true)"
    done
    echo
  fi
  exit 0
fi

sleep "$settle"
still_running
hz=$(getconf CLK_TCK)
process_ticks() {  # utime + stime of one process
  local f
  read -r -a f < <(sed 's/^.*) //' /proc/"$1"/stat 2>/dev/null || echo)
  [ ${#f[@]} -gt 12 ] && echo $((f[11] + f[12])) || echo 0
}
declare -A ticks0 pid_ticks0 pss_sum pss_min pss_max bus_sum private_sum anonymous_sum
t0=$(date +%s.%N)
for name in "${names[@]}"; do
  ticks0[$name]=$(cpu_ticks "${program_pid[$name]}")
  for pid in $(tree "${program_pid[$name]}") $(tree "${bus_pid[$name]}"); do pid_ticks0[$pid]=$(process_ticks "$pid"); done
  pss_sum[$name]=0 pss_min[$name]=0 pss_max[$name]=0 bus_sum[$name]=0 private_sum[$name]=0 anonymous_sum[$name]=0
done
# Memory is the mean of a sample every ten seconds over the window.
count=0
step=10
elapsed=0
while :; do
  for name in "${names[@]}"; do
    kib=$(pss_kib "${program_pid[$name]}")
    pss_sum[$name]=$((pss_sum[$name] + kib))
    ((pss_min[$name] == 0 || kib < pss_min[$name])) && pss_min[$name]=$kib
    ((kib > pss_max[$name])) && pss_max[$name]=$kib
    bus_sum[$name]=$((bus_sum[$name] + $(pss_kib "${bus_pid[$name]}")))
    private_sum[$name]=$((private_sum[$name] + $(private_kib "${program_pid[$name]}")))
    anonymous_sum[$name]=$((anonymous_sum[$name] + $(anonymous_kib "${program_pid[$name]}")))
  done
  count=$((count + 1))
  ((elapsed >= seconds)) && break
  nap=$((seconds - elapsed < step ? seconds - elapsed : step))
  sleep "$nap"
  elapsed=$((elapsed + nap))
done
t1=$(date +%s.%N)
still_running

echo "Processes at the end of the window (PSS MiB, private MiB, CPU % of one core over the window):"
for name in "${names[@]}"; do
  for owner in program bus; do
    if [ $owner = program ]; then top=${program_pid[$name]} label=$name; else top=${bus_pid[$name]} label="$name bus"; fi
    for pid in $(tree "$top"); do
      awk -v label="$label" -v process="$(process_name "$pid")" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        -v c0="${pid_ticks0[$pid]:-0}" -v c1="$(process_ticks "$pid")" \
        '/^Pss:/ { pss = $2 } /^Private_(Clean|Dirty):/ { private += $2 }
         END { printf "  %-13s %-28s %6.1f %6.1f %7.2f\n", label, process, pss / 1024, private / 1024, 100 * (c1 - c0) / hz / (t1 - t0) }' \
        /proc/"$pid"/smaps_rollup 2>/dev/null || true
    done
  done
done
echo
printf 'Side by side over %s s after %s s of settling, pointer moved every 2 s:\n' "$seconds" "$settle"
printf '%-10s %9s %15s %8s %12s %9s %11s %8s %12s\n' program "PSS MiB" "(min-max)" "x Zembo" "private MiB" "anon MiB" "CPU % core" "x Zembo" "its bus MiB"
for name in "${names[@]}"; do
  echo "$name $((pss_sum[$name] / count)) ${pss_min[$name]} ${pss_max[$name]}" \
    "$(($(cpu_ticks "${program_pid[$name]}") - ticks0[$name])) $((bus_sum[$name] / count)) $((private_sum[$name] / count))" \
    "$((anonymous_sum[$name] / count))"
done | awk -v hz="$hz" -v t0="$t0" -v t1="$t1" '
  { name[NR] = $1; pss[NR] = $2 / 1024; lo[NR] = $3 / 1024; hi[NR] = $4 / 1024
    cpu[NR] = 100 * $5 / hz / (t1 - t0); bus[NR] = $6 / 1024; private[NR] = $7 / 1024; anon[NR] = $8 / 1024 }
  END {
    for (i = 1; i <= NR; i++)
      printf "%-10s %9.1f %15s %8.2f %12.1f %9.1f %11.2f %8s %12.1f\n", name[i], pss[i], sprintf("(%.1f-%.1f)", lo[i], hi[i]),
        pss[i] / pss[1], private[i], anon[i], cpu[i], (cpu[1] > 0 ? sprintf("%.2f", cpu[i] / cpu[1]) : "-"), bus[i]
  }'
if ((use_driver)); then
  echo
  cat "$scratch/zembo.log"
fi
