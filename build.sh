#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, and then runs the viewer
# (`./build.sh run`) or every test (`./build.sh test`).
set -euo pipefail
cd "$(dirname "$0")"

# To build: compiler, CMake, Qt 6 Widgets, libjpeg.
build_packages=(g++ cmake ninja-build qt6-base-dev libjpeg62-turbo-dev)
# To test: a real X server (xauth for xvfb-run) driven by xdotool, Xlib for
# screenshots and close requests, the desktop entry and icons checked, the
# Debian package built; feh is the start-up benchmark's yardstick.
test_packages=(xvfb xauth xdotool libx11-dev desktop-file-utils file dpkg-dev feh)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null \
            || { echo "build.sh: installing ${missing[*]} needs root and there is no sudo; as root: apt-get install ${missing[*]}" >&2; exit 1; }
        sudo -v || { echo "build.sh: sudo failed, so ${missing[*]} cannot be installed; as root: apt-get install ${missing[*]}" >&2; exit 1; }
        sudo=(sudo)
    fi
    echo "build.sh: installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq || { echo "build.sh: apt-get update failed" >&2; exit 1; }
    # sudo resets the environment, so the setting goes through env.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
        || { echo "build.sh: could not install ${missing[*]}" >&2; exit 1; }
}

build() {
    local werror=OFF
    [[ -n ${CI:-} ]] && werror=ON
    cmake -S . -B build -G Ninja -DQUIMBRELAX_WERROR="$werror" >/dev/null
    cmake --build build "$@"
}

case "${1:-}" in
run)
    install_missing "${build_packages[@]}"
    build --target quimbrelax
    exec build/quimbrelax
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    build
    ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"
    # Again under AddressSanitizer and UBSan: the in-process tests, and the
    # storm against the sanitized program on a real X server.
    cmake -S . -B build-asan -G Ninja -DQUIMBRELAX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-asan --target quimbrelax_sanitized_tests
    ctest --test-dir build-asan -L sanitized --output-on-failure --timeout 600 -j "$(nproc)"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
