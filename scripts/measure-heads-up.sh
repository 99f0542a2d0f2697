#!/usr/bin/env bash
# Measures how soon Zembo's heads-up window is on screen after its warning:
# starts Zembo ("--autostart") with fresh private folders on a private
# virtual display, its shortest break set to come every minute, moves the
# pointer so active time counts, and for each warning prints the time from
# the warning in Zembo's event journal ("break_warning") to the window being
# viewable and to its first drawn frame. The first warning builds the window
# and loads its page; later ones show the same window again.
#
#   scripts/measure-heads-up.sh [warnings] [--exe PATH]
#     warnings     default 5; about 70 s each
#     --exe PATH   this Zembo executable (a kept copy of another build, to
#                  compare two builds in turn) in place of build/release's
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/measuring.sh
zembo_read_count_and_exe 5 "$@"
warnings=$zembo_count

build=build/release
zembo_build_release_targets zembo zembo_heads_up_timer
exe=${zembo_exe:-$build/src/zembo}
command -v xdotool >/dev/null || { echo "needs xdotool (apt-get install xdotool)" >&2; exit 1; }

source scripts/virtual-display.sh
zembo_start_virtual_display
scratch=$(mktemp -d)
zembo_mover_pid=
stop() {
  [ -z "$zembo_mover_pid" ] || kill "$zembo_mover_pid" 2>/dev/null || true
  rm -rf "$scratch"
  zembo_stop_virtual_display
}
trap stop EXIT

zembo_private_folders "$scratch"
zembo_blink_every_minute "$exe"
zembo_start_pointer_mover 1

shown="$scratch/shown"
env "${zembo_private[@]}" "$build/src/app/zembo_heads_up_timer" "$warnings" "$exe" --autostart >"$shown"
journal=$(find "$scratch/data" -name 'events-*.jsonl' | sort)
warned="$scratch/warned"
# The journal's times are UTC with milliseconds ("2026-12-17T11:40:01.123+00:00").
grep '"type":"break_warning"' $journal | sed 's/.*"ts":"\([^"]*\)".*/\1/' | while read -r ts; do
  date -d "$ts" +%s%3N
done >"$warned"

echo "warning -> viewable, -> first drawn frame (ms):"
paste -d' ' "$warned" "$shown" | awk 'NF == 3 {
    n++; v = $2 - $1; d = $3 - $1
    printf "  warning %d: %d, %d%s\n", n, v, d, n == 1 ? "  (window built, page loaded)" : ""
    if (n > 1) { later[n - 1] = d }
  }
  END {
    m = n - 1
    if (m < 1) exit
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (later[j] < later[i]) { t = later[i]; later[i] = later[j]; later[j] = t }
    printf "median to the first drawn frame over the %d later warnings: %d ms\n", m, (m % 2) ? later[(m + 1) / 2] : (later[m / 2] + later[m / 2 + 1]) / 2
  }'
