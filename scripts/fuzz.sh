#!/usr/bin/env bash
# Fuzzes every reader of outside text, and qln_setup's disc image readers (ISO 9660,
# and the CHD, raw sector and cue sheet forms), with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer. The targets are
# tests/fuzz/*_fuzzer.cpp, built by CMake's fuzzing configuration (QLN_FUZZ, clang)
# into the output folder; their seed corpora are written here by our own programs
# (tests/fuzz/iso_seeds.cpp, tests/fuzz/fuzz_seeds.cpp) plus images of a small tree
# made by genisoimage and xorriso, and signature files made by minisign. Every
# target runs on one job, one after another.
#
#   default   each target for a bounded time: the image reader FUZZ_SECONDS (60),
#             the others FUZZ_PARSER_SECONDS (a sixth of FUZZ_SECONDS, 10)
#   --long    each target for FUZZ_RUNS executions (1000000), then a table of the
#             executions and seconds per target
#
# Inputs that crash are kept in <out>/crashes/<target>/; each one found becomes a
# named case in the ordinary tests. New inputs collect in <out>/corpus/<target>/.
#
# Usage: scripts/fuzz.sh [--long] [output folder, default build/fuzz]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
long=0
if [[ ${1:-} == --long ]]; then long=1; shift; fi
out=${1:-$top/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
parser_seconds=${FUZZ_PARSER_SECONDS:-$(( seconds / 6 > 0 ? seconds / 6 : 1 ))}
runs=${FUZZ_RUNS:-1000000}
jobs=${JOBS:-2}
cxx=${FUZZ_CXX:-clang++}
cc=${FUZZ_CC:-clang}
say() { printf '[fuzz] %s\n' "$*"; }

command -v "$cxx" >/dev/null || { echo "[fuzz] error: $cxx not found (scripts/fetch_deps.sh installs clang)" >&2; exit 1; }

say "building the fuzz targets and the seed writers into $out"
cmake -S "$top" -B "$out" -DQLN_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build "$out" --target qln_fuzz -j "$jobs"
bin=$out/fuzzers
targets=$(cd "$bin" && ls -- *_fuzzer | sort)

say "writing the seed corpora"
rm -rf "$out/seeds"
mkdir -p "$out/seeds/iso9660_fuzzer" "$out/seeds/disc_image_fuzzer"
"$bin/iso_seeds" "$out/seeds/iso9660_fuzzer" "$out/seeds/disc_image_fuzzer"
"$bin/fuzz_seeds" "$out/seeds"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/DATA/SUB" "$tree/EMPTYDIR"
printf 'stand-in\n' > "$tree/SLES_246.80"
printf 'read me\n' > "$tree/README"
printf 'ab' > "$tree/A.B"
head -c 3000 /dev/zero | tr '\0' 'x' > "$tree/DATA/FILE.BIN"
: > "$tree/DATA/SUB/EMPTY.DAT"
if command -v genisoimage >/dev/null; then genisoimage -quiet -o "$out/seeds/iso9660_fuzzer/genisoimage.iso" "$tree"; fi
if command -v xorriso >/dev/null; then xorriso -as mkisofs -quiet -o "$out/seeds/iso9660_fuzzer/xorriso.iso" "$tree" 2>/dev/null; fi
# CHDs of that image in each kind chdman writes (CD frames with the default codecs
# and without compression, plain 2048-byte sectors), and of a mode 2 raw track.
if command -v chdman >/dev/null && [[ -f $out/seeds/iso9660_fuzzer/genisoimage.iso ]]; then
  iso=$out/seeds/iso9660_fuzzer/genisoimage.iso
  chd=$out/seeds/disc_image_fuzzer
  cp "$chd/mode2.bin" "$tree/game.bin"
  printf 'FILE "game.bin" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n' > "$tree/game.cue"
  chdman createcd -i "$iso" -o "$chd/cd.chd" >/dev/null 2>&1 || true
  chdman createcd -c none -i "$iso" -o "$chd/cd_none.chd" >/dev/null 2>&1 || true
  chdman createcd -i "$tree/game.cue" -o "$chd/cd_mode2raw.chd" >/dev/null 2>&1 || true
  chdman createraw -hs 4096 -us 2048 -i "$iso" -o "$chd/raw.chd" >/dev/null 2>&1 || true
  chdman createhd -ss 2048 -i "$iso" -o "$chd/hd.chd" >/dev/null 2>&1 || true
fi

# Signature files as minisign writes them, of both forms, and its public key.
mkdir -p "$out/seeds/release_signature_fuzzer"
if command -v minisign >/dev/null; then
  sig=$out/seeds/release_signature_fuzzer
  minisign -G -W -p "$tree/seed.pub" -s "$tree/seed.key" >/dev/null
  printf '#!/bin/sh\necho a setup\n' > "$tree/setup.run"
  minisign -S -s "$tree/seed.key" -m "$tree/setup.run" -x "$sig/hashed.minisig" >/dev/null
  minisign -S -l -s "$tree/seed.key" -m "$tree/setup.run" -x "$sig/legacy.minisig" -t "a trusted comment" >/dev/null
  cp "$tree/seed.pub" "$sig/key.pub"
fi

# The limits of one target: disc images need sector 16, so its inputs may be as
# long as the largest seed; the parsers read files of a few lines. The progress
# file target reads the whole file again after every chunk it appends, which
# makes long inputs slow to no gain: a kilobyte is dozens of lines.
limits() {
  case $1 in
    iso9660_fuzzer|disc_image_fuzzer) echo "-max_len=1048576 -timeout=10" ;;
    progress_file_fuzzer) echo "-max_len=1024 -timeout=5" ;;
    *) echo "-max_len=4096 -timeout=5" ;;
  esac
}

# The targets of the parsers that read a file write one per execution, and
# mod.ini's rewrite flushes it to disk: in a memory-backed folder (when the
# system has one) they run a hundred times faster. FUZZ_TMPDIR chooses another.
scratch=${FUZZ_TMPDIR:-}
if [[ -z $scratch && -d /dev/shm && -w /dev/shm ]]; then scratch=/dev/shm; fi
if [[ -n $scratch ]]; then export TMPDIR=$scratch; fi

failed=()
summary=()
for target in $targets; do
  mkdir -p "$out/corpus/$target" "$out/crashes/$target"
  if (( long )); then
    budget=(-runs="$runs")
    say "$target: $runs executions"
  else
    t=$parser_seconds
    [[ $target == iso9660_fuzzer || $target == disc_image_fuzzer ]] && t=$seconds
    budget=(-max_total_time="$t")
    say "$target: $t s"
  fi
  log=$out/$target.log
  start=$SECONDS
  # New inputs go to the first folder; the seeds stay as made.
  # shellcheck disable=SC2046
  if "$bin/$target" "${budget[@]}" $(limits "$target") -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$out/crashes/$target/" "$out/corpus/$target" "$out/seeds/$target" >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$target")
    tail -n 40 "$log" >&2
  fi
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$(printf '%-24s %10s executions %6d s  %s' "$target" "${executed:-?}" $(( SECONDS - start )) "$status")")
  say "${summary[-1]}"
done

say "summary (logs in $out/<target>.log)"
printf '  %s\n' "${summary[@]}"
if (( ${#failed[@]} )); then
  say "failed: ${failed[*]} (inputs in $out/crashes/)"
  exit 1
fi
say "no crash"
