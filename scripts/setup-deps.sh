#!/usr/bin/env bash
# Installs what building, running and testing Zembo needs on Debian 12, and
# only what is missing, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config python3
  # core library
  nlohmann-json3-dev libsqlite3-dev libssl-dev libicu-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the named time zones of the local-time and pause tests
  tzdata
  # desktop application
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libbrotli-dev brotli libegl-dev
  libxcb1-dev libxcb-screensaver0-dev libxcb-res0-dev libxcb-ewmh-dev libxcb-xtest0-dev
  # opens the logs and exports folders in the desktop's file manager
  xdg-utils
  # the Debian package: its Depends (dpkg-shlibdeps, and file, which finds the
  # executables to ask about) and the check of its desktop entry
  dpkg-dev file desktop-file-utils
  # virtual display, window manager and session bus for headless runs and tests
  xvfb openbox dbus dbus-x11 x11-utils imagemagick
  # a private X server with two monitors for the full-screen tests
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # GNOME's colour-scheme setting, which dark mode follows (and its tests change)
  gsettings-desktop-schemas
  # browser for the page tests
  chromium
  # libFuzzer: the fuzz targets are built and briefly run by the tests
  clang-19 libclang-rt-19-dev
  # the C++ linter the tests run, and the C++ formatter (scripts/format.sh)
  clang-tidy-19 clang-format-19
)

# apt-get asks no questions (a new machine's keyboard-configuration would
# ask for a layout); through env, since sudo drops the caller's environment.
apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get)
[ "$(id -u)" -eq 0 ] || apt_get=(sudo "${apt_get[@]}")

# Installs the Debian packages named that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${apt_get[@]}" update -q
    "${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
  fi
}

install_missing "${packages[@]}"

# The page tools run on the machine's node when it is new enough for them.
# Else (Debian 12's own nodejs is 18): Debian's nodejs and npm, and with that
# npm the pinned Node.js 22 and its npm from the npm registry, into
# .zembo-tools/ of this clone, where scripts/pages-node.sh finds them. The
# stamp is the lock file it was installed from, so a second run installs
# nothing and a new pin installs anew.
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/pages-node.sh"
if ! zembo_machine_node_fits; then
  tools_lock=$root/scripts/node-tools/package-lock.json
  stamp=$zembo_node_tools/.zembo-lock-sha
  sha=$(sha256sum "$tools_lock" | cut -d' ' -f1)
  if [ "$(cat "$stamp" 2>/dev/null)" != "$sha" ] || ! zembo_tools_node_fits; then
    if [ "$(dpkg --print-architecture)" != amd64 ]; then
      echo "Zembo's page tools need a newer Node.js than this machine's $(node --version 2>/dev/null || echo none)," \
        "and the one Zembo installs from the npm registry is built for amd64 only." >&2
      exit 1
    fi
    install_missing nodejs npm
    echo "Installing Node.js for the page tools from the npm registry into $zembo_node_tools (this machine's node:" \
      "$(node --version 2>/dev/null || echo none))"
    rm -f "$stamp"
    mkdir -p "$zembo_node_tools"
    cp "$root/scripts/node-tools/package.json" "$tools_lock" "$zembo_node_tools/"
    (cd "$zembo_node_tools" && /usr/bin/npm ci --no-audit --no-fund) || exit 1
    echo "$sha" >"$stamp"
  fi
  if ! zembo_tools_node_fits; then
    echo "The Node.js installed in $zembo_node_tools does not run or is not admitted by pages/package-lock.json:" >&2
    zembo_node_fits "$zembo_node_tools_bin/node" >&2
    exit 1
  fi
fi
