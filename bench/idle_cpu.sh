#!/usr/bin/env bash
# What the running application costs while nobody looks at it: the real app
# (build/app/pelorin) samples this machine at the default 1-s interval, and its
# CPU time (user + system, all threads) is read from /proc over DURATION seconds
# after a warm-up. Each phase starts a fresh copy with its own private HOME and
# XDG folders, default settings (the first-run window already seen) and the
# settings the phase names, under a window manager (openbox when none runs).
# Goals: below 0.1 % of one core with the popover closed, below 1 % with it open.
#
# The last phase opens the disk-space window from the panel's start-up volume row,
# lets it scan the whole volume, closes it and waits SETTLE seconds: the copy's
# threads and resident memory then, beside a copy that never opened the window.
#
#   bench/idle_cpu.sh            every phase, under xvfb-run when there is no DISPLAY
#   bench/idle_cpu.sh closed     one phase: closed, open or space
#
# Environment: BUILD (the build folder), DURATION (180), WARMUP (5), SETTLE (45).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="${BUILD:-$HERE/../build}"
DURATION="${DURATION:-180}"
SETTLE="${SETTLE:-45}"
WARMUP="${WARMUP:-5}"
APP="$BUILD/app/pelorin"

[ -x "$APP" ] || { echo "bench/idle_cpu.sh needs a build with app/pelorin (BUILD, default build)" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "bench/idle_cpu.sh needs DISPLAY or xvfb-run (apt-get install xvfb)" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
command -v xdotool >/dev/null || { echo "bench/idle_cpu.sh needs xdotool (apt-get install xdotool)" >&2; exit 2; }

TICKS="$(getconf CLK_TCK)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/pelorin-idle.XXXXXX")"
APP_PID=""
WM_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null || true
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# A window manager, as a user has one: openbox unless one already runs.
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  command -v openbox >/dev/null || { echo "bench/idle_cpu.sh needs a window manager (apt-get install openbox)" >&2; exit 2; }
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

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
  awk -v label="$1" -v t="$(( after - before ))" -v hz="$TICKS" -v s="$DURATION" -v la="$(cut -d' ' -f1 /proc/loadavg)" \
    'BEGIN { printf "%-40s %6.3f %% of one core  (%.2f s CPU in %d s, load %s)\n", label, 100 * t / hz / s, t / hz, s, la }'
}

# resident LABEL: the running copy's threads and resident memory.
resident() {
  printf "%-40s %3d threads  %6.1f MB resident\n" "$1" "$(ls "/proc/$APP_PID/task" | wc -l)" \
    "$(awk '/^VmRSS:/ { print $2 / 1024 }' "/proc/$APP_PID/status")"
}

# Phase: popover closed, default settings; then with the render watcher off.
phase_closed() {
  start_app closed-default
  measure "popover closed, default settings"
  resident "popover closed, default settings"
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
open_popover() {
  local bar X Y WIDTH HEIGHT SCREEN WINDOW
  bar=$(wait_for '!Pelorin panel')
  eval "$(xdotool getwindowgeometry --shell "$bar")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  wait_for 'Pelorin panel' >/dev/null
}

phase_open() {
  start_app open
  open_popover
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(window 'Pelorin panel')")"
  xdotool mousemove 5 $((Y + 400))  # off the panel: no card
  measure "popover open"
  window 'Pelorin panel' >/dev/null || { echo "the panel closed during the measure" >&2; exit 1; }
  stop_app
}

# Waits until the copy has used at most one clock tick a second for 4 seconds running.
wait_until_quiet() {
  local quiet=0 prev now
  prev="$(cpu_ticks "$APP_PID")"
  while [ "$quiet" -lt 4 ]; do
    sleep 1
    now="$(cpu_ticks "$APP_PID")"
    if [ $((now - prev)) -le 1 ]; then quiet=$((quiet + 1)); else quiet=0; fi
    prev=$now
  done
}

# Phase: the disk-space window used once, then closed; beside a copy that never opened it.
phase_space() {
  command -v wmctrl >/dev/null || { echo "the space phase needs wmctrl (apt-get install wmctrl)" >&2; exit 2; }
  start_app never-opened
  sleep $((WARMUP + SETTLE))
  resident "never opened the disk-space window"
  stop_app
  start_app space
  sleep "$WARMUP"
  resident "before opening the disk-space window"
  open_popover
  local X Y WIDTH HEIGHT SCREEN WINDOW started space bar
  bar=$(printf '0x%08x' "$(window '!Pelorin panel')")
  eval "$(xdotool getwindowgeometry --shell "$(window 'Pelorin panel')")"
  # The start-up volume's row of the storage block, where the desktop panel lays it out.
  xdotool mousemove $((X + 150)) $((Y + 380)) click 1
  started=$(date +%s.%N)
  for _ in $(seq 100); do
    space=$(wmctrl -l -p | awk -v pid="$APP_PID" -v bar="$bar" \
      '$3 == pid && $1 != bar && $0 !~ /Pelorin panel/ { print $1; exit }')
    [ -n "$space" ] && break
    sleep 0.2
  done
  [ -n "$space" ] || { echo "the disk-space window did not open (the storage row was not where this phase clicks)" >&2; exit 1; }
  sleep 2
  wait_until_quiet
  awk -v s="$(date +%s.%N)" -v t="$started" 'BEGIN { printf "%-40s %6.1f s (to 4 quiet seconds)\n", "scan of the start-up volume", s - t - 4 }'
  resident "disk-space window open, scan done"
  wmctrl -i -c "$space"
  sleep "$SETTLE"
  resident "$SETTLE s after closing it"
  stop_app
}

echo "pelorin idle CPU, interval 1 s, $DURATION s per phase after $WARMUP s ($(nproc) CPUs)"
case "${1:-all}" in
  closed) phase_closed ;;
  open) phase_open ;;
  space) phase_space ;;
  all) phase_closed; phase_open; phase_space ;;
  *) sed -n '2,/^set -euo/p' "$0" | grep '^#'; exit 2 ;;
esac
