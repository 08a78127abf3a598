#!/usr/bin/env bash
# What the launcher's frame loop costs when little or nothing changes, and how
# fast a click shows, measured on the real binary under a private Xvfb (no
# vertical sync there, like a virtual machine or a remote desktop):
#   - idle: the launcher's own CPU time (utime + stime from /proc) over 10 s of
#     the home screen with nothing moving;
#   - build bar: the same over 10 s while the demo folder's stand-in build
#     script writes a PROGRESS line every 0.2 s (faster than the 0.3 s at which
#     the launcher re-reads the output, so every re-read redraws), and while a
#     script writes one a second (a real build's hundred lines take half an
#     hour or more);
#   - click to picture: from a mouse press sent through XTest (with the pointer
#     already resting on a tab and the picture still) to the first screenshot
#     that differs; the tabs are pressed in turn;
#   - key to picture: the same for a key press (Tab, four times: the keyboard's
#     focus moves on to the next control each time).
# The figures are the launcher's own CPU, not the machine's, so other work on
# the machine changes them little; each is repeated `runs` times.
#
# Usage: scripts/bench_idle.sh [build folder] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-3}
launcher=$build/bin/QuillonLauncher
tool=$build/tools/x11_tool
[ -x "$launcher" ] && [ -x "$tool" ] || { echo "build the launcher first (make build)" >&2; exit 1; }
title="Quillon Launcher"
seconds=10

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/bench_xvfb.sh"
start_private_xvfb

# A launcher folder with the demo's stand-in build script and no game yet, so
# the main button reads BUILD GAME. The game files are set up in extracted/, as
# qln_setup leaves them: without them the demo build stops at once.
folder=$work/launcher
mkdir -p "$folder/extracted"
cp "$launcher" "$folder/QuillonLauncher"
cp -R "$build/bin/lib" "$folder/lib"
cp "$top/scripts/demo/build_game.sh" "$folder/demo_build_game.sh"
bash "$top/scripts/make_standin_elf.sh" "$folder/extracted/SLES_246.80"
printf '%s\n' '#!/bin/sh' 'echo "STEP Compiling"' \
  'for i in $(seq 1 30); do echo "PROGRESS $i"; sleep 1; done' > "$folder/slow_build_game.sh"

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# Percent of one core the launcher used over the next $seconds seconds.
cpu_over() {
  local before after
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", t / hz / s * 100 }'
}
start_launcher() {
  rm -f "$folder/build_output.txt" "$folder/launcher.ini"
  (cd "$folder" && exec ./QuillonLauncher > /dev/null 2>&1) &
  pid=$!
  "$tool" wait "$title" 30 > /dev/null
  "$tool" still "$title" 1 30 || true
}
stop_launcher() {
  "$tool" close "$title" || true
  wait "$pid" 2>/dev/null || true
  pid=
}
# The stand-in build runs in a session of its own and outlives the launcher, as
# a real build does; it ends by itself about 20 s after it started.

# The build bar while build script $1 runs: BUILD GAME, then "Fast (whole PC)"
# in the dialog.
bar_cpu() {
  cp "$folder/$1" "$folder/build_game.sh"
  chmod +x "$folder/build_game.sh"
  "$tool" click "$title" 724 605
  sleep 1
  "$tool" click "$title" 229 368
  sleep 1
  cpu_over
}

printf '%-4s %11s %16s %16s   %-27s   %s\n' run idle_cpu_% bar_5_lines_s_% bar_1_line_s_% click_to_picture_ms \
  key_to_picture_ms
tabs=(150 260 360 60)  # Graphics, Audio & Input, Mods, Display along the tab row (y = 82)
for run in $(seq 1 "$runs"); do
  start_launcher
  sleep 1
  idle=$(cpu_over)

  latencies=()
  for x in "${tabs[@]}"; do
    latencies+=("$("$tool" latency "$title" "$x" 82)")
  done
  keys=()
  for key in Tab Tab Tab Tab; do
    keys+=("$("$tool" keylatency "$title" "$key")")
  done

  bar=$(bar_cpu demo_build_game.sh)
  stop_launcher
  start_launcher
  slow=$(bar_cpu slow_build_game.sh)
  stop_launcher
  printf '%-4s %11s %16s %16s   %-27s   %s\n' "$run" "$idle" "$bar" "$slow" "${latencies[*]}" "${keys[*]}"
done
rate=$(xrandr 2>/dev/null | awk '/\*/ {sub(/\*.*/, "", $2); print $2; exit}' || true)
echo "goals: idle under 1 % of one core; build bar under 5 %; click or key to picture within one refresh interval" \
     "(${rate:-60} Hz here: $(awk -v r="${rate:-60}" 'BEGIN { printf "%.1f", 1000 / r }') ms)"
