#!/usr/bin/env bash
# Installs Zembo's package on a fresh Debian 12 as a user would and starts
# it there. debootstrap makes a minimal Debian 12 (with its security and
# update archives) in a temporary folder; inside it, `apt install
# ./<package>.deb` installs the package and what it depends on, and `zembo`
# runs as a user of its own with a fresh home, drawing on a private virtual
# display of this machine, whose X socket is all the two share. Writes a
# screenshot to .zembo-run/fresh-debian.png and prints what it saw. Needs
# root (debootstrap, chroot, mounts) and takes a few minutes.
#
#   scripts/check-package-fresh.sh [<package>.deb]   (default: make one with scripts/package.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "$(id -u)" -ne 0 ]; then
  echo "Run as root: debootstrap, chroot and the mounts need it." >&2
  exit 1
fi
deb=${1:-}
[ -n "$deb" ] || deb=$(scripts/package.sh)
deb=$(realpath "$deb")
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

source scripts/virtual-display.sh
zembo_start_virtual_display

fresh=$(mktemp -d /tmp/zembo-fresh-debian-XXXXXX)
chmod 0755 "$fresh"  # the root folder of a system, which its users must reach
zembo_pid=""
cleanup() {
  [ -z "$zembo_pid" ] || kill "$zembo_pid" 2>/dev/null || true
  for mount in tmp/.X11-unix dev/shm dev/pts dev sys proc; do
    mountpoint -q "$fresh/$mount" && umount -l "$fresh/$mount"
  done
  rm -rf --one-file-system "$fresh"
  zembo_stop_virtual_display
}
trap cleanup EXIT

echo "Making a fresh Debian 12 in $fresh"
debootstrap --variant=minbase bookworm "$fresh" http://deb.debian.org/debian >/dev/null
cat >"$fresh/etc/apt/sources.list" <<'SOURCES'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
mount -t proc proc "$fresh/proc"
mount -t sysfs sysfs "$fresh/sys"
mount --bind /dev "$fresh/dev"
mount --bind /dev/pts "$fresh/dev/pts"
mount --bind /dev/shm "$fresh/dev/shm"
mkdir -p "$fresh/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$fresh/tmp/.X11-unix"

cp "$deb" "$fresh/root/"
in_fresh() { chroot "$fresh" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
in_fresh apt-get update -q
in_fresh sh -c "cd /root && apt install -y ./$(basename "$deb")"

in_fresh useradd --create-home --shell /bin/bash user
in_fresh install -d -o user -g user -m 0700 /run/user-runtime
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
