#!/usr/bin/env bash
# CPU use of the viewer on the X server DISPLAY names, at the start pace:
# user + system time from /proc/PID/stat over ten seconds of playing, as a
# percentage of one core.  With an X server's process id it reports the
# server's share over the same seconds too, since it does the drawing.
#
#   cpu.sh VIEWER [X_SERVER_PID]
set -euo pipefail

readonly settle_seconds=1 # the frame table is loaded well before this
readonly measure_seconds=10

(($# >= 1)) || { echo "usage: cpu.sh VIEWER [X_SERVER_PID]" >&2; exit 2; }
viewer=$1
server=${2:-}
ticks_per_second=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
cpu_ticks() {
    local stat fields
    stat=$(<"/proc/$1/stat") || { echo "cpu.sh: process $1 has ended" >&2; exit 1; }
    # The command name in parentheses may hold spaces; the fields after it do not.
    read -ra fields <<<"${stat##*) }"
    echo $((fields[11] + fields[12]))
}

"$viewer" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
sleep "$settle_seconds"

start=$(date +%s%N)
viewer_start=$(cpu_ticks "$pid")
[[ -z $server ]] || server_start=$(cpu_ticks "$server")
sleep "$measure_seconds"
viewer_end=$(cpu_ticks "$pid")
[[ -z $server ]] || server_end=$(cpu_ticks "$server")
end=$(date +%s%N)

# Ticks over wall time, as a percentage of one core.
percent() {
    awk -v ticks="$1" -v hz="$ticks_per_second" -v ns="$((end - start))" \
        'BEGIN { printf "%.1f", 100 * ticks / hz / (ns / 1e9) }'
}

echo "CPU at the start pace (0.25 s per frame) over $measure_seconds s, % of one core:"
echo "  viewer   $(percent $((viewer_end - viewer_start)))%"
[[ -z $server ]] || echo "  X server $(percent $((server_end - server_start)))%"
