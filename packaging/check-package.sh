#!/usr/bin/env bash
# Checks a Zembo package against its build: its name, version and
# architecture, a Depends that names the WebKitGTK runtime and xdg-utils,
# and contents that are exactly what `cmake --install` puts in place.
#
#   packaging/check-package.sh <build folder> [<package file>]
#
# Without a package file it makes one from the build folder first, in a
# temporary folder of its own. CMAKE and CPACK name the tools when they are
# not the ones on PATH.
set -euo pipefail
build=$(cd "$1" && pwd)
deb=${2:-}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$deb" ]; then
  "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
  deb=$(ls "$scratch"/package/*.deb)
fi

failures=0
fail() { echo "$deb: $*" >&2; failures=$((failures + 1)); }

# What the program says of itself, as the build wrote it down for CPack.
identity() { sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" "$build/packaging/files/package-identity.cmake"; }
name=$(identity CPACK_DEBIAN_PACKAGE_NAME)
version=$(identity CPACK_PACKAGE_VERSION)
arch=$(dpkg --print-architecture)

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "$name" ] || fail "Package is '$(field Package)', not '$name'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not '$version'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not '$arch'"
[ "$(basename "$deb")" = "${name}_${version}_$arch.deb" ] || fail "the file is not named ${name}_${version}_$arch.deb"
[ "$(field Maintainer)" = "$(identity CPACK_DEBIAN_PACKAGE_MAINTAINER)" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Description)" = "$(identity CPACK_PACKAGE_DESCRIPTION_SUMMARY)" ] || fail "Description is '$(field Description)'"
depends=$(field Depends)
for needed in libwebkit2gtk-4.1-0 xdg-utils; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends does not name $needed: $depends"
done

# The files (not the folders) of the package and of an install into /usr.
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort >"$scratch/packaged"
"${CMAKE:-cmake}" --install "$build" --prefix "$scratch/root/usr" >/dev/null
(cd "$scratch/root" && find . -not -type d | sed 's|^\./||' | sort) >"$scratch/installed"
diff -u "$scratch/installed" "$scratch/packaged" >&2 || fail "holds other files than an install (- installed, + packaged)"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "$deb: $(field Package) $(field Version) $(field Architecture), $(wc -l <"$scratch/packaged") files as installed"
