#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets: the program in bin/,
# a valid desktop entry that names the installed program and icon, both icon sizes, and nothing
# written outside the prefix.
# Usage: install_tree.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build_dir=$2

fail() {
    echo "install_tree: $*" >&2
    exit 1
}

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate not found (Debian package desktop-file-utils)"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

log=$("$cmake" --install "$build_dir" --prefix "$prefix" 2>&1) || fail "cmake --install failed: $log"
while read -r installed; do
    [[ $installed == "$prefix"/* ]] || fail "installed outside the prefix: $installed"
done < <(sed -n 's/^-- \(Installing\|Up-to-date\): //p' <<<"$log")

program=$prefix/bin/quimbrelax
[[ -f $program && -x $program ]] || fail "bin/quimbrelax is missing or not executable"

entry=$prefix/share/applications/quimbrelax.desktop
[[ -f $entry ]] || fail "share/applications/quimbrelax.desktop is missing"
# Hints count too: one of them is a missing main category, which puts the entry in a catch-all menu.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[[ -n $exec_name && -x $prefix/bin/$exec_name ]] || fail "the entry's Exec program '$exec_name' is not in bin/"
icon_name=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
    [[ -f $png ]] || fail "the entry's icon '$icon_name' has no ${size}x${size} PNG in the hicolor theme"
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png is not a $size x $size PNG"
done

# Only the program and its desktop files; no libraries, headers or test programs.
unexpected=$(cd "$prefix" && find . -type f ! -path ./bin/quimbrelax ! -path './share/*')
[[ -z $unexpected ]] || fail "unexpected files installed: $unexpected"

# The installed program loads its libraries and runs: with no display it says so and fails.
status=0
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1) || status=$?
[[ $status -eq 1 && $output == quimbrelax:* ]] \
    || fail "the installed program, run with no display, exited with $status and said: $output"
echo "install_tree: ok"
