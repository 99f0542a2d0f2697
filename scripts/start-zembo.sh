#!/usr/bin/env bash
# Starts a built Zembo: on the display there is, or, without one, on a
# private virtual display with a screenshot a person can look at. Started
# while Zembo already runs for this user, it hands its arguments over (the
# running Zembo shows the window they ask for), says so and ends with 0; when
# that Zembo is ending, this start waits and becomes the running Zembo.
# scripts/run.sh builds Zembo and then runs this.
#
#   scripts/start-zembo.sh EXECUTABLE [ZEMBO ARGUMENTS...]
set -euo pipefail
exe=$(realpath "$1")
shift
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

say_handed_over() {
  echo "Zembo already runs for this user: this start handed its arguments over, and that Zembo shows its window."
}

# The process that holds this user's single-instance lock (the running
# Zembo), if any. The program keeps the lock in $XDG_RUNTIME_DIR when that is
# a folder of this user closed to others, else in a folder of its own under
# $TMPDIR or /tmp.
lock_holder() {
  local folder=${XDG_RUNTIME_DIR:-}
  if [[ $folder != /* ]] || [ -L "$folder" ] || [ ! -d "$folder" ] ||
    [ "$(stat -c %u "$folder")" != "$(id -u)" ] || [[ $(stat -c %a "$folder") != *00 ]]; then
    local tmp=${TMPDIR:-/tmp}
    [[ $tmp == /* ]] || tmp=/tmp
    folder="$tmp/com.dunmo.zembo-$(id -u)"
  fi
  local major minor inode
  read -r major minor inode < <(stat -c '%Hd %Ld %i' "$folder/com.dunmo.zembo.lock" 2>/dev/null) || return 0
  # /proc/locks names the file as major:minor:inode, the device in hex.
  awk -v file="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
    '$2 == "FLOCK" && $6 == file { print $5; exit }' /proc/locks
}

# A start that ended with 0 handed its arguments over only when the Zembo
# that ran before it still runs: a running Zembo that was ending sends a
# later start back, and that start becomes the running Zembo itself.
handed_over_to() {
  [ -n "$1" ] && [ "$(lock_holder)" = "$1" ]
}

running=$(lock_holder)
if [ -n "${DISPLAY:-}" ]; then
  if [ -z "$running" ]; then
    exec "$exe" "$@"
  fi
  status=0
  "$exe" "$@" || status=$?
  if [ "$status" -eq 0 ] && handed_over_to "$running"; then say_handed_over; fi
  exit "$status"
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
  status=0
  wait "$zembo_pid" || status=$?
  if [ "$status" -eq 0 ]; then
    if handed_over_to "$running"; then say_handed_over; fi
    exit 0
  fi
  echo "Zembo ended during its start; its reason is above." >&2
  exit 1
fi
sleep 1.5
import -window root .zembo-run/screenshot.png 2>/dev/null || true
echo "No display was found, so Zembo runs on the virtual display $DISPLAY${shown:+ and shows the window \"$shown\"}."
echo "A screenshot of it is in $root/.zembo-run/screenshot.png. Press Ctrl+C to stop Zembo."
wait "$zembo_pid"
