#!/usr/bin/env bash
# The memory cards' backup before a game start, with cards of realistic size
# (two 8 MiB card files, 300 small save files) and a warm cache: a start with
# nothing changed, one after a save changed, and the frame loop's side of it
# (starting the worker, each poll). The cards are made in a temporary folder
# and removed afterwards.
#
# Usage: scripts/bench_saves.sh [build folder] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-20}
bench=$build/tests/saves_bench
[ -x "$bench" ] || { echo "build the tests first (make build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" "$work" "$rounds"
