#!/usr/bin/env bash
# Fuzzes qln_setup's ISO 9660 image reader with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time (FUZZ_SECONDS, default 60). The seed
# corpus is made here: the hand-made images of tests/setup/iso_seeds.cpp plus images
# of a small tree made by genisoimage and xorriso. Inputs that crash are kept in
# <out>/crashes; each one found becomes a named case in tests/setup.
#
# Usage: scripts/fuzz_setup.sh [output folder, default build/fuzz]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
cxx=${FUZZ_CXX:-clang++}
say() { printf '[fuzz] %s\n' "$*"; }

command -v "$cxx" >/dev/null || { echo "[fuzz] error: $cxx not found (scripts/fetch_deps.sh installs clang)" >&2; exit 1; }
mkdir -p "$out/seeds" "$out/corpus" "$out/crashes"

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$top/setup" -I"$top/tests/setup")
say "building the fuzzer and the seed writer into $out"
"$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$top/tests/setup/iso9660_fuzzer.cpp" "$top/setup/disc.cpp" "$top/setup/iso9660.cpp" \
  -o "$out/iso9660_fuzzer"
"$cxx" "${flags[@]}" "$top/tests/setup/iso_seeds.cpp" "$top/tests/setup/test_iso.cpp" -o "$out/iso_seeds"

say "writing the seed corpus"
"$out/iso_seeds" "$out/seeds"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/DATA/SUB" "$tree/EMPTYDIR"
printf 'stand-in\n' > "$tree/SLES_246.80"
printf 'read me\n' > "$tree/README"
printf 'ab' > "$tree/A.B"
head -c 3000 /dev/zero | tr '\0' 'x' > "$tree/DATA/FILE.BIN"
: > "$tree/DATA/SUB/EMPTY.DAT"
if command -v genisoimage >/dev/null; then genisoimage -quiet -o "$out/seeds/genisoimage.iso" "$tree"; fi
if command -v xorriso >/dev/null; then xorriso -as mkisofs -quiet -o "$out/seeds/xorriso.iso" "$tree" 2>/dev/null; fi
say "seeds: $(ls "$out/seeds" | wc -l) images"

say "fuzzing for $seconds s"
# New inputs go to the first folder; the seeds stay as made. Images need sector 16,
# so inputs may be as long as the largest seed.
"$out/iso9660_fuzzer" -max_total_time="$seconds" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/crashes/" -print_final_stats=1 "$out/corpus" "$out/seeds"
say "no crash in $seconds s"
