#!/usr/bin/env bash
# The Mods page's UI work per frame with up to 10,000 mods, built in-process
# (no window). Goal: under 1 ms per frame at 10,000 mods.
#
# Usage: scripts/bench_mods_page.sh [build folder] [frames]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
frames=${2:-200}
bench=$build/tests/mods_page_bench
[ -x "$bench" ] || { echo "build the tests first (make build)" >&2; exit 1; }
"$bench" "$frames"
