# Sourced, not run: a fresh Debian 12 in a temporary folder, for the checks
# that try Zembo as a new user of a new machine would (scripts/check-*-fresh.sh).
# debootstrap makes a minimal Debian 12 from Debian's archive alone (with its
# security and update archives, no other package source); /proc, /sys and
# /dev are mounted in it. Needs root (debootstrap, chroot, mounts).

# Fails, saying why, unless run as root; installs debootstrap when missing.
zembo_fresh_debian_prepare() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root: debootstrap, chroot and the mounts need it." >&2
    return 1
  fi
  if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap || return 1
  fi
}

# Makes the fresh Debian and sets ZEMBO_FRESH to its folder; the caller's
# EXIT trap calls zembo_fresh_debian_remove.
zembo_fresh_debian_make() {
  ZEMBO_FRESH=$(mktemp -d /tmp/zembo-fresh-debian-XXXXXX)
  chmod 0755 "$ZEMBO_FRESH" # the root folder of a system, which its users must reach
  echo "Making a fresh Debian 12 in $ZEMBO_FRESH"
  debootstrap --variant=minbase bookworm "$ZEMBO_FRESH" http://deb.debian.org/debian >/dev/null || return 1
  cat >"$ZEMBO_FRESH/etc/apt/sources.list" <<'SOURCES'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
  # What an installed and booted Debian has and a folder made by debootstrap
  # lacks: the hosts file naming this machine (sudo looks its name up), and
  # the folder of the X servers' sockets, which only root may make.
  printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\tlocalhost ip6-localhost ip6-loopback\n' "$(hostname)" \
    >"$ZEMBO_FRESH/etc/hosts"
  install -d -m 1777 "$ZEMBO_FRESH/tmp/.X11-unix"
  mount -t proc proc "$ZEMBO_FRESH/proc"
  mount -t sysfs sysfs "$ZEMBO_FRESH/sys"
  mount --bind /dev "$ZEMBO_FRESH/dev"
  mount --bind /dev/pts "$ZEMBO_FRESH/dev/pts"
  mount --bind /dev/shm "$ZEMBO_FRESH/dev/shm"
  zembo_in_fresh apt-get update -q
}

# Runs a command as root in the fresh Debian, with a plain environment.
zembo_in_fresh() {
  chroot "$ZEMBO_FRESH" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

# Adds the user "user" with a fresh home and a runtime folder of its own.
zembo_fresh_debian_add_user() {
  zembo_in_fresh useradd --create-home --shell /bin/bash user &&
    zembo_in_fresh install -d -o user -g user -m 0700 /run/user-runtime
}

# Ends every process still running inside the fresh Debian, unmounts what
# zembo_fresh_debian_make mounted (and any mount below it) and removes the folder.
zembo_fresh_debian_remove() {
  [ -n "${ZEMBO_FRESH:-}" ] && [ -d "$ZEMBO_FRESH" ] || return 0
  local proc mount
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$ZEMBO_FRESH" ] && kill -KILL "${proc#/proc/}" 2>/dev/null
  done
  for mount in $(awk -v root="$ZEMBO_FRESH/" 'index($2, root) == 1 { print $2 }' /proc/mounts | sort -r); do
    umount -l "$mount"
  done
  rm -rf --one-file-system "$ZEMBO_FRESH"
}
