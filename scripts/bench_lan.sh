#!/usr/bin/env bash
# The LAN worker's costs, with the online-services stand-in playing the
# service: CPU use of the worker thread while idle, while a search waits and
# while the sign-in waits (goal: under 0.5 % of one core), and the time from a
# stop request to the worker's end (goal: under 10 ms).
#
# Usage: scripts/bench_lan.sh [build folder] [seconds per CPU figure] [stop runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
seconds=${2:-5}
runs=${3:-20}
bench=$build/tests/lan_bench
[ -x "$bench" ] || { echo "build the tests first (make build)" >&2; exit 1; }
"$bench" "$seconds" "$runs"
