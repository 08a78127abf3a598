#!/usr/bin/env bash
# Runs every benchmark of the project (scripts/bench_*.sh) against a build
# folder and prints their figures. Benchmarks measure; they never fail a build.
#
# Usage: scripts/bench.sh [build folder]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
status=0
for bench in "$top"/scripts/bench_*.sh; do
  [ -f "$bench" ] || continue
  echo "== $(basename "$bench" .sh)"
  bash "$bench" "$build" || { echo "(benchmark $(basename "$bench") did not finish)"; status=1; }
  echo
done
exit $status
