#!/usr/bin/env bash
# The launcher's start-up and idle cost, measured on the real binary under a
# private Xvfb:
#   - time from process start to the first presented frame;
#   - the home screen's first frames (the loop draws only while something can
#     change, so these are the start-up frames that settle the picture;
#     scripts/bench_idle.sh measures the idle loop): how many were built and
#     how many of those were presented (a frame whose picture is already on
#     screen is not), the launcher's own CPU per frame (building the UI frame,
#     and submitting a presented one's draw lists to the GL layer; main
#     thread), and the whole process's CPU over those seconds after the first
#     frame: Xvfb renders GL in software (Mesa llvmpipe), so that is mostly the
#     software rasteriser;
#   - peak memory (maximum resident set size);
#   - the launcher's CPU use over 10 s while the game runs (window hidden).
# The launcher writes its own frame figures when QUILLON_BENCH_STATS is set.
#
# Usage: scripts/bench_launcher.sh [build folder] [idle seconds] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
idle=${2:-5}
runs=${3:-5}
launcher=$build/bin/QuillonLauncher
tool=$build/tools/x11_tool
[ -x "$launcher" ] && [ -x "$tool" ] || { echo "build the launcher first (make build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
. "$(dirname "$0")/bench_xvfb.sh"
start_private_xvfb

folder=$work/launcher
mkdir -p "$folder"
cp "$launcher" "$folder/QuillonLauncher"
cp -R "$build/bin/lib" "$folder/lib"  # the shared libraries it finds beside it

printf '%-4s %15s %7s %7s %12s %13s %15s %13s\n' run first_frame_ms built shown ui_build_us ui_submit_us process_cpu_ms peak_rss_MiB
for run in $(seq 1 "$runs"); do
  stats=$work/stats.$run
  start_ns=$(date +%s%N)
  QUILLON_BENCH_STATS=$stats /usr/bin/time -f '%M' -o "$work/time.$run" "$folder/QuillonLauncher" &
  pid=$!
  "$tool" wait "Quillon Launcher" 30 > /dev/null
  sleep "$idle"
  "$tool" close "Quillon Launcher"
  wait "$pid"
  first=$(awk '/^first_frame_realtime_ns/ {print $2}' "$stats")
  frames=$(awk '/^frames / {print $2}' "$stats")
  built=$(awk '/^frames_built / {print $2}' "$stats")
  cpu=$(awk '/^cpu_seconds_after_first_frame/ {print $2}' "$stats")
  build_cpu=$(awk '/^build_cpu_seconds/ {print $2}' "$stats")
  submit_cpu=$(awk '/^submit_cpu_seconds/ {print $2}' "$stats")
  rss_kb=$(tail -n 1 "$work/time.$run")
  awk -v run="$run" -v first="$first" -v start="$start_ns" -v frames="$frames" -v built="$built" -v cpu="$cpu" \
      -v rss="$rss_kb" -v build="$build_cpu" -v submit="$submit_cpu" 'BEGIN {
    after_built = built > 1 ? built - 1 : 1; after_shown = frames > 1 ? frames - 1 : 1
    printf "%-4s %15.1f %7d %7d %12.1f %13.1f %15.1f %13.1f\n", run, (first - start) / 1e6, built, frames,
           build * 1e6 / after_built, submit * 1e6 / after_shown, cpu * 1e3, rss / 1024 }'
done
echo "ui_build_us per frame built, ui_submit_us per frame presented (both after the first): the launcher's own CPU;" \
     "process_cpu_ms: all of the process's CPU after the first frame, the software GL driver included"

# While the game runs: a stand-in game that lives 14 s; Play is clicked, then the
# launcher's CPU time is read from /proc over 10 s of the hidden window.
standin=$build/tools/qln_standin_game
if [ -x "$standin" ]; then
  cp "$standin" "$folder/ps2EntryRunner"
  mkdir -p "$folder/extracted"
  bash "$top/scripts/make_standin_elf.sh" "$folder/extracted/SLES_246.80"
  QUILLON_STANDIN_SECONDS=14 "$folder/QuillonLauncher" &
  pid=$!
  "$tool" wait "Quillon Launcher" 30 > /dev/null
  sleep 1
  "$tool" click "Quillon Launcher" 724 605
  for _ in $(seq 1 100); do "$tool" mapped "Quillon Launcher" || break; sleep 0.05; done
  ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  before=$(ticks)
  sleep 10
  after=$(ticks)
  hz=$(getconf CLK_TCK)
  awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "while the game runs: %.2f %% of one core over 10 s (goal: under 0.5 %%)\n", t / hz / 10 * 100 }'
  "$tool" wait "Quillon Launcher" 30 > /dev/null
  "$tool" close "Quillon Launcher"
  wait "$pid"
fi
echo "goals: first frame within 300 ms of start; an idle frame well under 1000 us of CPU"
