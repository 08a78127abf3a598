#!/usr/bin/env bash
# Writes the stand-in SLES_246.80 that the tests and the demo folder use in place of
# the real game executable: a 2048-byte file that starts like a PS2 program (an ELF32
# header for little-endian MIPS), then one line of text, then zero bytes. It holds no
# game code. The default QLN_EXPECTED_SHA1 of setup/CMakeLists.txt is its SHA-1, so a
# default build accepts it; tests/setup/test_support.cpp makes the same bytes.
#
# Usage: scripts/make_standin_elf.sh <output file>
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <output file>" >&2
  exit 1
fi
out=$1
{
  # e_ident: magic, 32-bit, little-endian, version 1, then padding to 16 bytes
  printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000'
  # e_type EXEC, e_machine MIPS, e_version 1, e_entry 0x00100000
  printf '\002\000\010\000\001\000\000\000\000\000\020\000'
  # e_phoff, e_shoff, e_flags, e_ehsize 52, then five zero 16-bit fields
  printf '\000\000\000\000\000\000\000\000\000\000\000\000\064\000'
  printf '\000\000\000\000\000\000\000\000\000\000'
  printf 'Quillon test stand-in for SLES_246.80, not the game.\n'
} > "$out.tmp"
truncate -s 2048 "$out.tmp"
mv "$out.tmp" "$out"
