#!/usr/bin/env bash
# The mod scan's cost on the frame loop's thread, with a warm cache: 50 mods of
# 2,000 files each, and one mod beyond the 100,000-file counting cap. The trees
# are built in a temporary folder and removed afterwards.
#
# Usage: scripts/bench_mods.sh [build folder] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-20}
bench=$build/tests/mods_bench
[ -x "$bench" ] || { echo "build the tests first (make build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" "$work" "$rounds"
