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
  # front end build
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  echo "Zembo's page build needs Node.js 20 or newer; this machine has $(node --version 2>/dev/null || echo none)." >&2
  exit 1
fi
