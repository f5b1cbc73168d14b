#!/usr/bin/env bash
# Builds the benchmarks in build-bench and runs every one, printing figures.
# Each run on X gets an Xvfb of its own, with no window manager.
#
#   bench/run.sh [START_UP_RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

readonly build=build-bench
readonly startup_runs=${1:-20}
readonly screen_size=1280x1024x24

for tool in Xvfb feh; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (./build.sh test installs it)" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja >/dev/null || { echo "run.sh: configuring $build failed" >&2; exit 1; }
cmake --build "$build" --target quimbrelax loop_bench startup_bench >/dev/null \
    || { echo "run.sh: building the benchmarks in $build failed" >&2; exit 1; }

server=
display_file=$(mktemp)
# As on a desktop session; without it Qt warns on every start.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
stop_server() {
    [[ -z $server ]] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
    server=
}
trap 'stop_server; rm -rf "$display_file" "$XDG_RUNTIME_DIR"' EXIT

# Runs a command with DISPLAY naming a fresh Xvfb and SERVER its process id.
with_xvfb() {
    : >"$display_file"
    Xvfb -displayfd 3 -screen 0 "$screen_size" -nolisten tcp 3>"$display_file" 2>/dev/null &
    server=$!
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        [[ -s $display_file ]] && break
        sleep 0.1
    done
    [[ -s $display_file ]] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
    local status=0
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$(<"$display_file")" SERVER="$server" "$@" || status=$?
    stop_server
    ((status == 0)) || { echo "run.sh: $* failed" >&2; exit 1; }
}

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "Load average before the runs: $(cut -d" " -f1-3 /proc/loadavg)"
echo
with_xvfb "$build/bench/startup_bench" "$build/quimbrelax" pictures "$startup_runs"
echo
# The server's process id is known only inside with_xvfb.
# shellcheck disable=SC2016
with_xvfb bash -c 'bench/cpu.sh "$1" "$SERVER"' cpu "$build/quimbrelax"
echo
QT_QPA_PLATFORM=offscreen "$build/bench/loop_bench" || { echo "run.sh: loop_bench (offscreen) failed" >&2; exit 1; }
echo
with_xvfb "$build/bench/loop_bench"
