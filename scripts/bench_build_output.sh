#!/usr/bin/env bash
# One read of build_output.txt at 64 KiB, 1 MiB and 10 MiB: reading the whole
# file (as every 0.3 s re-read would) against the launcher's incremental reader.
# Usage: scripts/bench_build_output.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
bench=$build/tests/build_output_bench
[ -x "$bench" ] || { echo "build first (make build)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" "$work"
