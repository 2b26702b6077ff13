#!/bin/bash
# The app's idle cost: its share of one core at a 1-s sampling interval, first
# with only the status bar up, then with the panel open (a click on the status
# bar window opens "Pelorin panel"). Runs the built app under its own Xvfb with
# a fresh home; reads utime + stime from /proc/<pid>/stat.
#
#   bench/idle_cpu.sh [path/to/pelorin] [seconds per phase]
#
# Goals: under 0.1 % of a core closed, under 2 % open.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-${BUILD_DIR:-$here/build}/app/pelorin}
seconds=${2:-30}
[ -x "$app" ] || { echo "no app at $app (build it first)" >&2; exit 2; }
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

if [ -z "${IDLE_CPU_INNER:-}" ]; then
    IDLE_CPU_INNER=1 exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$app" "$seconds"
fi

home=$(mktemp -d /tmp/pelorin-idle-XXXXXX)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
unset QT_QPA_PLATFORM
mkdir -p "$XDG_CONFIG_HOME/Pelorin" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A machine that has been set up: no onboarding window, one sample a second.
printf 'onboardingDone1=true\ninterval=1.0\n' >"$XDG_CONFIG_HOME/Pelorin/com.tamsel.pelorin.ini"

"$app" >"$home/app.log" 2>&1 &
pid=$!

# Ticks of CPU time so far (the command name may hold blanks: fields after its ")").
ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
now() { date +%s.%N; }
hz=$(getconf CLK_TCK)

# The share of one core over `seconds`, in percent.
measure() {
    local t0 c0 t1 c1
    t0=$(now); c0=$(ticks)
    sleep "$seconds"
    t1=$(now); c1=$(ticks)
    awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.3f", 100 * c / hz / (t1 - t0) }'
}

# The window of ours whose name is "$1" (any other name with "!"), visible.
window() {
    local want=$1 id name
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        name=$(xdotool getwindowname "$id" 2>/dev/null || true)
        if [ "${want:0:1}" = "!" ]; then
            [ "$name" != "${want:1}" ] && { echo "$id"; return 0; }
        else
            [ "$name" = "$want" ] && { echo "$id"; return 0; }
        fi
    done
    return 1
}

wait_for() {
    local i
    for i in $(seq 100); do
        window "$1" && return 0
        kill -0 "$pid" 2>/dev/null || { echo "the app ended; its log:" >&2; cat "$home/app.log" >&2; exit 1; }
        sleep 0.2
    done
    echo "no window \"$1\" appeared" >&2
    exit 1
}

bar=$(wait_for '!Pelorin panel')
sleep 5  # start-up work (first samples, caches) is not idle time
closed=$(measure)

eval "$(xdotool getwindowgeometry --shell "$bar")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
wait_for 'Pelorin panel' >/dev/null
xdotool mousemove 5 $((Y + 400))  # off the panel: no card
sleep 2  # the entrance plays out
open=$(measure)
window 'Pelorin panel' >/dev/null || { echo "the panel closed during the measure" >&2; exit 1; }

echo "idle CPU at a 1-s interval over ${seconds} s per phase ($(nproc) cores):"
echo "  panel closed: ${closed} % of a core (goal < 0.1 %)"
echo "  panel open:   ${open} % of a core (goal < 2 %)"
