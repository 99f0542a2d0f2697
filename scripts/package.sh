#!/usr/bin/env bash
# Builds a release of Zembo and its Debian package in one go, checks the
# package against the build (fields, Depends, exactly the installed files)
# and prints the package's path as the only line of its standard output.
# Install it with: sudo apt install ./<file>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

{
  source scripts/prepare-build.sh
  zembo_prepare_build

  # The release tree of scripts/run.sh. The package needs only the program
  # and its desktop files, not every test.
  build=build/release
  zembo_configure_release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
  cmake --build "$build" --target zembo zembo_package_contents

  out="$build/package"
  rm -rf "$out"
  cpack --config "$build/CPackConfig.cmake" -B "$out"
  deb=$(ls "$out"/*.deb)
  packaging/check-package.sh "$build" "$deb"
} >&2

echo "$root/$deb"
