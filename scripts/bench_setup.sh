#!/usr/bin/env bash
# Benchmark of qln_setup's copy. Generates a disc tree of about 1.1 GiB (four large
# files and three thousand small ones, plus the stand-in SLES_246.80), makes a plain
# ISO 9660 image of it with xorriso, warms the page cache, and times, best of
# BENCH_RUNS runs each (default 3), copying the image's files with qln_setup against
# `cp` of the image and the extractors `7z x`, `xorriso -osirrox on -extract` and
# `bsdtar -xf`. Wall time and peak memory come from /usr/bin/time -v. It prints a
# table and the two goals: qln_setup faster than every other tool (time ratio below
# 1.0 against the fastest) and peak memory under 16 MiB plus the directory extents
# on the current path. It measures; it never fails on a figure.
#
# With chdman (mame-tools) it also makes CHDs of the image, once, on both cores: a CD
# CHD (createcd) and one of 2048-byte sectors (createraw), and times qln_setup
# reading each against `chdman extractcd` and `chdman extractraw` writing the same
# file back out as an ISO, and against 7z when 7z reads CHDs. The goal there:
# qln_setup copying the files out of a CHD faster than chdman extracts it.
#
# Usage: scripts/bench_setup.sh [build folder, default build]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
setup=$build/bin/qln_setup
work=${BENCH_SETUP_DIR:-$build/bench-setup}
runs=${BENCH_RUNS:-3}
say() { printf '[bench-setup] %s\n' "$*"; }

[ -x "$setup" ] || { say "no $setup: build first (make build)"; exit 1; }
[ -x /usr/bin/time ] || { say "/usr/bin/time is missing (Debian package time)"; exit 1; }
mkdir -p "$work"

# ---------------------------------------------------------------------------
# The disc: generated once, kept in the work folder for later runs
# ---------------------------------------------------------------------------
tree=$work/tree
iso=$work/disc.iso
if [ ! -f "$work/.complete" ]; then
  say "generating the disc tree in $tree"
  rm -rf "$tree" "$iso"
  mkdir -p "$tree/MOVIES"
  bash "$top/scripts/make_standin_elf.sh" "$tree/SLES_246.80"
  for i in 1 2 3 4; do
    head -c $((200 * 1024 * 1024)) /dev/urandom > "$tree/MOVIES/MOVIE$i.PSS"
  done
  head -c $((256 * 1024)) /dev/urandom > "$work/pool"
  n=0
  for d in $(seq -w 1 30); do
    mkdir -p "$tree/DATA/D$d"
    for f in $(seq -w 1 100); do
      n=$((n + 1))
      # 4 KiB to about 200 KiB, varied but fixed from run to run
      head -c $(( (n * 7919 % 197 + 4) * 1024 )) "$work/pool" > "$tree/DATA/D$d/F$f.BIN"
    done
  done
  rm -f "$work/pool"
  say "making the image with xorriso"
  xorriso -as mkisofs -quiet -o "$iso" "$tree" 2>/dev/null
  touch "$work/.complete"
fi
chd_cd=$work/disc-cd.chd
chd_raw=$work/disc-raw.chd
if command -v chdman >/dev/null && [ ! -f "$work/.complete-chd" ]; then
  say "making the CHDs with chdman on two cores (once; it takes a while)"
  rm -f "$chd_cd" "$chd_raw"
  chdman createcd -np 2 -i "$iso" -o "$chd_cd" >/dev/null 2>&1 &&
    chdman createraw -np 2 -hs 4096 -us 2048 -i "$iso" -o "$chd_raw" >/dev/null 2>&1 &&
    touch "$work/.complete-chd"
fi
files=$(find "$tree" -type f | wc -l)
bytes=$(du -sb "$tree" | cut -f1)
say "disc: $files files, $((bytes / 1024 / 1024)) MiB of data; image $(( $(stat -c %s "$iso") / 1024 / 1024 )) MiB"

# ---------------------------------------------------------------------------
# Timing
# ---------------------------------------------------------------------------
out=$work/out
results=()

# seconds from /usr/bin/time's "h:mm:ss" or "m:ss.ss"
wall_seconds() { awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$1"; }
peak_kib() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# run_tool NAME COMMAND...: best wall time of $runs runs into an emptied $out
run_tool() {
  local name=$1; shift
  if ! command -v "$1" >/dev/null; then say "$name: $1 is not installed, skipped"; return; fi
  local best="" best_kib="" r t kib
  for r in $(seq "$runs"); do
    rm -rf "$out"; mkdir -p "$out"
    sync  # the previous run's written pages go to disk before the clock starts
    cat "$iso" > /dev/null  # warm page cache for the image
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" > "$work/tool.log" 2>&1; then
      say "$name failed:"; tail -5 "$work/tool.log"; return
    fi
    t=$(wall_seconds "$work/time.txt"); kib=$(peak_kib "$work/time.txt")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; best_kib=$kib; fi
  done
  results+=("$name|$best|$best_kib")
}

say "timing, best of $runs runs each, warm cache"
run_tool "qln_setup (image)" "$setup" "$iso" "$out/game"
# The copy must be right for its time to mean anything.
if ! diff -r "$tree" "$out/game" -x mc0 -x mc1 > /dev/null; then say "qln_setup's copy differs from the tree"; fi
run_tool "qln_setup (disc folder)" "$setup" "$tree" "$out/game"
run_tool "cp (image)" cp "$iso" "$out/copy.iso"
run_tool "7z x" 7z x -y "-o$out" "$iso"
run_tool "xorriso -extract" xorriso -osirrox on -indev "$iso" -extract / "$out"
run_tool "bsdtar -xf" bsdtar -xf "$iso" -C "$out"

# run_chd_tool NAME CHD COMMAND...: as run_tool, with the CHD's pages warmed instead
run_chd_tool() {
  local name=$1 chd=$2; shift 2
  local saved=$iso
  iso=$chd
  run_tool "$name" "$@"
  iso=$saved
}
if [ -f "$work/.complete-chd" ]; then
  say "CHDs: CD $(( $(stat -c %s "$chd_cd") / 1024 / 1024 )) MiB, 2048-byte sectors $(( $(stat -c %s "$chd_raw") / 1024 / 1024 )) MiB"
  run_chd_tool "qln_setup (CD CHD)" "$chd_cd" "$setup" "$chd_cd" "$out/game"
  if ! diff -r "$tree" "$out/game" -x mc0 -x mc1 > /dev/null; then say "qln_setup's copy of the CD CHD differs from the tree"; fi
  run_chd_tool "chdman extractcd" "$chd_cd" chdman extractcd -i "$chd_cd" -o "$out/disc.cue" -ob "$out/disc.iso"
  run_chd_tool "qln_setup (raw CHD)" "$chd_raw" "$setup" "$chd_raw" "$out/game"
  run_chd_tool "chdman extractraw" "$chd_raw" chdman extractraw -i "$chd_raw" -o "$out/disc.iso"
  if 7z l "$chd_cd" >/dev/null 2>&1; then
    run_chd_tool "7z x (CD CHD)" "$chd_cd" 7z x -y "-o$out" "$chd_cd"
  else
    say "7z does not read CHDs here: not timed"
  fi
else
  say "no CHDs (chdman from mame-tools is missing, or making them failed): CHD timings skipped"
fi
rm -rf "$out"

# ---------------------------------------------------------------------------
# Report
# ---------------------------------------------------------------------------
ours=""; ours_kib=""; fastest=""; fastest_name=""
ours_cd=""; ours_raw=""; chdman_cd=""; chdman_raw=""
for row in "${results[@]}"; do
  IFS='|' read -r name t kib <<< "$row"
  case $name in
    "qln_setup (image)") ours=$t; ours_kib=$kib ;;
    "qln_setup (CD CHD)") ours_cd=$t ;;
    "qln_setup (raw CHD)") ours_raw=$t ;;
    "chdman extractcd") chdman_cd=$t ;;
    "chdman extractraw") chdman_raw=$t ;;
    qln_setup*|chdman*|"7z x (CD CHD)") ;;
    *) if [ -z "$fastest" ] || awk -v a="$t" -v b="$fastest" 'BEGIN { exit !(a < b) }'; then fastest=$t; fastest_name=$name; fi ;;
  esac
done
printf '\n%-26s %10s %10s %16s %22s\n' "tool" "seconds" "MiB/s" "peak memory MiB" "qln_setup (image) / it"
for row in "${results[@]}"; do
  IFS='|' read -r name t kib <<< "$row"
  rate=$(awk -v b="$bytes" -v t="$t" 'BEGIN { printf "%.0f", (t > 0) ? b / 1048576 / t : 0 }')
  ratio=$(awk -v a="${ours:-0}" -v t="$t" 'BEGIN { if (a > 0 && t > 0) printf "%.2f", a / t; else printf "-" }')
  printf '%-26s %10.2f %10s %16.1f %22s\n' "$name" "$t" "$rate" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" "$ratio"
done
echo
if [ -n "$ours" ] && [ -n "$fastest" ]; then
  awk -v a="$ours" -v b="$fastest" -v n="$fastest_name" \
    'BEGIN { printf "time ratio qln_setup / fastest other (%s): %.2f (goal: below 1.00)\n", n, a / b }'
fi
if [ -n "$ours_cd" ] && [ -n "$chdman_cd" ]; then
  awk -v a="$ours_cd" -v b="$chdman_cd" \
    'BEGIN { printf "time ratio qln_setup (CD CHD) / chdman extractcd: %.2f (goal: below 1.00)\n", a / b }'
fi
if [ -n "$ours_raw" ] && [ -n "$chdman_raw" ]; then
  awk -v a="$ours_raw" -v b="$chdman_raw" \
    'BEGIN { printf "time ratio qln_setup (raw CHD) / chdman extractraw: %.2f (goal: below 1.00)\n", a / b }'
fi
if [ -n "$ours_kib" ]; then
  # The directory extents on one path of this disc are a few sectors each.
  awk -v k="$ours_kib" 'BEGIN { printf "qln_setup peak memory: %.1f MiB (goal: under 16 MiB plus the directory extents on the current path, here a few KiB)\n", k / 1024 }'
fi
