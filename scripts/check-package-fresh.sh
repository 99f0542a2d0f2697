#!/usr/bin/env bash
# Installs Zembo's package on a fresh Debian 12 as a user would and starts
# it there. debootstrap makes a minimal Debian 12 (with its security and
# update archives) in a temporary folder (scripts/fresh-debian.sh); inside
# it, `apt install ./<package>.deb` installs the package and what it
# depends on, and `zembo` runs as a user of its own with a fresh home,
# drawing on a private virtual display of this machine, whose X socket is
# all the two share. Writes a screenshot to .zembo-run/fresh-debian.png and
# prints what it saw. Needs root (debootstrap, chroot, mounts) and takes a
# few minutes.
#
#   scripts/check-package-fresh.sh [<package>.deb]   (default: make one with scripts/package.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source scripts/fresh-debian.sh
zembo_fresh_debian_prepare
deb=${1:-}
[ -n "$deb" ] || deb=$(scripts/package.sh)
deb=$(realpath "$deb")

source scripts/virtual-display.sh
zembo_start_virtual_display

zembo_pid=""
cleanup() {
  [ -z "$zembo_pid" ] || kill "$zembo_pid" 2>/dev/null || true
  zembo_fresh_debian_remove
  zembo_stop_virtual_display
}
trap cleanup EXIT

zembo_fresh_debian_make
fresh=$ZEMBO_FRESH
# The X socket of the private display is all this machine and the fresh Debian share.
mount --bind /tmp/.X11-unix "$fresh/tmp/.X11-unix"

cp "$deb" "$fresh/root/"
in_fresh() { zembo_in_fresh "$@"; }
in_fresh sh -c "cd /root && apt install -y ./$(basename "$deb")"

zembo_fresh_debian_add_user
# chroot and env replace themselves, so this is Zembo's own process.
chroot --userspec=user:user "$fresh" env -i PATH=/usr/bin:/bin HOME=/home/user USER=user \
  XDG_RUNTIME_DIR=/run/user-runtime DISPLAY="$DISPLAY" zembo >"$fresh/zembo.log" 2>&1 &
zembo_pid=$!

shown=""
for _ in $(seq 1 300); do
  if xwininfo -name Zembo 2>/dev/null | grep -q IsViewable; then shown=yes; break; fi
  kill -0 "$zembo_pid" 2>/dev/null || break
  sleep 0.2
done
sleep 3
mkdir -p .zembo-run
import -window root .zembo-run/fresh-debian.png

echo
echo "Installed: $(in_fresh dpkg-query -W -f='${Package} ${Version} ${Status}' zembo)"
echo "Menu entry: $(in_fresh grep -E '^(Name|Exec|Icon)=' /usr/share/applications/com.dunmo.zembo.desktop | paste -sd' ')"
echo "Quick panel shown: ${shown:-no}"
# The web process draws the pages; page events reach them through our module there.
module=no
for web in $(pgrep -f WebKitWebProcess); do
  # Only the installed Zembo's own web process, not another program's.
  ancestor=$web
  while [ "$ancestor" -gt 1 ] && [ "$ancestor" != "$zembo_pid" ]; do
    ancestor=$(ps -o ppid= -p "$ancestor" | tr -d ' ' || true)
    [ -n "$ancestor" ] || ancestor=1
  done
  if [ "$ancestor" = "$zembo_pid" ] && grep -q libzembo-page-events "/proc/$web/maps" 2>/dev/null; then module=yes; fi
done
echo "Page-event module in the web process: $module"
echo "Start at sign-in: $(grep '^Exec=' "$fresh/home/user/.config/autostart/com.dunmo.zembo.desktop" 2>/dev/null || echo none)"
echo "Screenshot: $root/.zembo-run/fresh-debian.png"
kill -TERM "$zembo_pid" 2>/dev/null || true
code=0
wait "$zembo_pid" || code=$?
zembo_pid=""
echo "Zembo ended with $code after SIGTERM; its output:"
sed 's/^/  /' "$fresh/zembo.log"
[ -n "$shown" ] && [ "$module" = yes ] && [ "$code" -eq 0 ]
