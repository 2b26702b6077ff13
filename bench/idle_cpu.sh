#!/usr/bin/env bash
# What the running application costs while nobody looks at it: the real app
# (build/app/pelorin) samples this machine at the default 1-s interval, and its
# CPU time (user + system, all threads) is read from /proc over DURATION seconds
# after a warm-up. Each phase starts a fresh copy with its own private HOME and
# XDG folders and the settings the phase names. Goals: below 0.1 % of one core
# with the popover closed, below 2 % with it open.
#
#   bench/idle_cpu.sh            every phase, under xvfb-run when there is no DISPLAY
#
# Environment: BUILD (the build folder), DURATION (60), WARMUP (5).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="${BUILD:-$HERE/../build}"
DURATION="${DURATION:-60}"
WARMUP="${WARMUP:-5}"
APP="$BUILD/app/pelorin"

[ -x "$APP" ] || { echo "bench/idle_cpu.sh needs a build with app/pelorin (BUILD, default build)" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "bench/idle_cpu.sh needs DISPLAY or xvfb-run (apt-get install xvfb)" >&2; exit 2; }
  exec xvfb-run -a "$0" "$@"
fi

TICKS="$(getconf CLK_TCK)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/pelorin-idle.XXXXXX")"
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# User plus system clock ticks of a process and all its threads.
cpu_ticks() {
  local stat
  stat="$(cat "/proc/$1/stat")"
  stat="${stat##*) }"  # past the command name
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# start_app NAME KEY=VALUE...: a fresh copy with these settings, no onboarding.
start_app() {
  local home="$WORK/$1"
  mkdir -p "$home/config/Pelorin" "$home/run"
  chmod 700 "$home/run"
  { echo "onboardingDone1=true"; shift; for setting in "$@"; do echo "$setting"; done; } \
    > "$home/config/Pelorin/com.tamsel.pelorin.ini"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" "$APP" >/dev/null 2>&1 &
  APP_PID=$!
}

stop_app() {
  kill -TERM "$APP_PID"
  wait "$APP_PID" || true
  APP_PID=""
}

# measure LABEL: the running copy's CPU share over DURATION seconds after the warm-up.
measure() {
  sleep "$WARMUP"
  kill -0 "$APP_PID" 2>/dev/null || { echo "the app ended during the warm-up" >&2; exit 1; }
  local before after
  before="$(cpu_ticks "$APP_PID")"
  sleep "$DURATION"
  after="$(cpu_ticks "$APP_PID")"
  awk -v label="$1" -v t="$(( after - before ))" -v hz="$TICKS" -v s="$DURATION" \
    'BEGIN { printf "%-40s %6.3f %% of one core  (%.2f s CPU in %d s)\n", label, 100 * t / hz / s, t / hz, s }'
}

# Phase: popover closed, with the render watcher on (the default) and off.
phase_closed() {
  start_app closed-watch-on "autoFanOnRender=true" "exportDoneAlert=true"
  measure "popover closed, render watcher on"
  stop_app
  start_app closed-watch-off "autoFanOnRender=false" "exportDoneAlert=false"
  measure "popover closed, render watcher off"
  stop_app
}

# The visible window of the running copy named "$1" (any other name with "!").
window() {
  local want=$1 id name
  for id in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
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
    kill -0 "$APP_PID" 2>/dev/null || { echo "the app ended" >&2; exit 1; }
    sleep 0.2
  done
  echo "no window \"$1\" appeared" >&2
  exit 1
}

# Phase: popover open (a click on the status bar window opens "Pelorin panel").
phase_open() {
  command -v xdotool >/dev/null || { echo "the open phase needs xdotool (apt-get install xdotool)" >&2; exit 2; }
  start_app open
  local bar X Y WIDTH HEIGHT SCREEN WINDOW
  bar=$(wait_for '!Pelorin panel')
  eval "$(xdotool getwindowgeometry --shell "$bar")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  wait_for 'Pelorin panel' >/dev/null
  xdotool mousemove 5 $((Y + 400))  # off the panel: no card
  measure "popover open"
  window 'Pelorin panel' >/dev/null || { echo "the panel closed during the measure" >&2; exit 1; }
  stop_app
}

echo "pelorin idle CPU, interval 1 s, $DURATION s per phase after $WARMUP s ($(nproc) CPUs)"
phase_closed
phase_open
