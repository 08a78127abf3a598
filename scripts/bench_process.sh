#!/usr/bin/env bash
# The process runner's costs, measured with real children:
#   - the output pump: a child writes 1 GiB to stdout; the rate into
#     run_log.txt through launcher::startProcess against `cat` of the same
#     stream into a file, alternating in one run (goal: at least 0.8 of cat);
#   - the game-running loop: our CPU use while polling a running child with
#     ChildProcess::poll every 0.2 s for 10 s (goal: under 0.5 % of one core).
#
# Usage: scripts/bench_process.sh [build folder] [bytes] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
bytes=${2:-1073741824}
rounds=${3:-5}
bench=$build/tests/pump_bench
standin=$build/tools/qln_standin_game
[ -x "$bench" ] && [ -x "$standin" ] || { echo "build the tests first (make build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" "$standin" "$work" "$bytes" "$rounds"
