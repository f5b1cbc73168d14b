#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary directory and checks that it holds the
# program and its desktop files under /usr and depends on the libraries the program links.
# Usage: install_deb.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1
build_dir=$2

fail() {
    echo "install_deb: $*" >&2
    exit 1
}

for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || fail "$tool not found (Debian package dpkg-dev)"
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

log=$("$cpack" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" 2>&1) || fail "cpack failed: $log"
debs=("$out"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb in the output, found: ${debs[*]}"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb") || fail "dpkg-deb cannot list $deb"
grep -Eq '^-rwxr-xr-x [^ ]+ +[0-9]+ [^ ]+ [^ ]+ \./usr/bin/quimbrelax$' <<<"$contents" \
    || fail "usr/bin/quimbrelax is missing or not executable: $contents"
for path in usr/share/applications/quimbrelax.desktop \
    usr/share/icons/hicolor/16x16/apps/quimbrelax.png \
    usr/share/icons/hicolor/32x32/apps/quimbrelax.png; do
    grep -q " \./$path\$" <<<"$contents" || fail "$path is missing: $contents"
done
outside=$(grep -v ' \./usr/' <<<"$contents" | grep -v ' \./$' || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"

[[ $(dpkg-deb -f "$deb" Package) == quimbrelax ]] || fail "the package is not named quimbrelax"
description=$(dpkg-deb -f "$deb" Description)
[[ -n $description && $description != *"built using CMake"* ]] || fail "no description of its own: $description"
depends=$(dpkg-deb -f "$deb" Depends)
depended_on=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends") # one package name a line
for library in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo; do
    grep -qx "$library" <<<"$depended_on" || fail "Depends does not name $library: $depends"
done
echo "install_deb: ok ($(basename "$deb"); Depends: $depends)"
