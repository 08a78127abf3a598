#!/usr/bin/env bash
# What qln_setup's step and progress lines cost. Copies a disc image of 30,000 small
# files (made once with xorriso) with the lines as qln_setup writes them (buffered,
# flushed at least every 100 ms), without the step lines, and with every line flushed
# as it is written (how they were written before), each to a file and through a pipe
# read by another process as the launcher reads it. Best of BENCH_RUNS runs each
# (default 5), the modes taken in turn so that a slow moment of the machine does not
# land on one alone. The lines are switched by QLN_BENCH_SETUP_LINES, which only this
# benchmark sets. It prints the figures and the goal (the lines within 2 % of no step
# lines); it never fails on a figure.
#
# Usage: scripts/bench_setup_lines.sh [build folder, default build]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
setup=$build/bin/qln_setup
work=${BENCH_SETUP_DIR:-$build/bench-setup}/lines
runs=${BENCH_RUNS:-5}
say() { printf '[bench-setup-lines] %s\n' "$*"; }

[ -x "$setup" ] || { say "no $setup: build first (make build)"; exit 1; }
command -v xorriso >/dev/null || { say "xorriso is missing: skipped"; exit 0; }
mkdir -p "$work"
iso=$work/many.iso
if [ ! -f "$work/.complete" ]; then
  say "making a disc of 30,000 small files"
  tree=$work/tree
  rm -rf "$tree"; mkdir -p "$tree"
  bash "$top/scripts/make_standin_elf.sh" "$tree/SLES_246.80"
  head -c 4096 /dev/urandom > "$work/pool"
  for d in $(seq -w 1 300); do
    mkdir -p "$tree/D$d"
    for f in $(seq -w 1 100); do head -c $(( (10#$f * 37) % 4096 + 1 )) "$work/pool" > "$tree/D$d/F$f.BIN"; done
  done
  xorriso -as mkisofs -quiet -o "$iso" "$tree" 2>/dev/null
  rm -rf "$tree" "$work/pool"
  touch "$work/.complete"
fi

now() { date +%s.%N; }
# one_run MODE SINK: prints the seconds of one copy into an emptied game folder
one_run() {
  local mode=$1 sink=$2 start end
  rm -rf "$work/game"; sync
  start=$(now)
  if [ "$sink" = file ]; then
    QLN_BENCH_SETUP_LINES=$mode "$setup" "$iso" "$work/game" > "$work/out.txt"
  else
    QLN_BENCH_SETUP_LINES=$mode "$setup" "$iso" "$work/game" | cat > "$work/out.txt"
  fi
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

declare -A best
modes=(paced none each)
cat "$iso" > /dev/null
say "timing, best of $runs runs each"
for r in $(seq "$runs"); do
  for sink in file pipe; do
    for mode in "${modes[@]}"; do
      t=$(one_run "$([ "$mode" = paced ] && echo "" || echo "$mode")" "$sink")
      key=$mode/$sink
      if [ -z "${best[$key]:-}" ] || awk -v a="$t" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then best[$key]=$t; fi
    done
  done
done
rm -rf "$work/game"

printf '\n%-34s %12s %12s\n' "qln_setup, 30,000 files" "to a file" "to a pipe"
printf '%-34s %12s %12s\n' "no step lines" "${best[none/file]}" "${best[none/pipe]}"
printf '%-34s %12s %12s\n' "step lines, paced (as shipped)" "${best[paced/file]}" "${best[paced/pipe]}"
printf '%-34s %12s %12s\n' "step lines, each one flushed" "${best[each/file]}" "${best[each/pipe]}"
for sink in file pipe; do
  awk -v p="${best[paced/$sink]}" -v n="${best[none/$sink]}" -v e="${best[each/$sink]}" -v s="$sink" \
    'BEGIN { printf "to a %s: paced lines cost %+.1f %% (goal: within 2 %%); flushed one by one they cost %+.1f %%\n", s, (p / n - 1) * 100, (e / n - 1) * 100 }'
done
