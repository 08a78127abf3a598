#!/usr/bin/env bash
# Stand-in build script of the demo launcher folder. It takes the game files from
# the folder extracted/ beside it (where qln_setup copies the disc); without
# extracted/SLES_246.80 it says so and exits 11, the status for game files that
# are not set up, before any step. Otherwise it reads them (counts the files and
# their bytes), writes the progress protocol the launcher follows (STEP and
# PROGRESS lines) for about 20 seconds, then puts the stand-in game in place as
# ps2EntryRunner and exits 0.
#   build_game.sh --pace fast|background
# QUILLON_DEMO_BUILD_EXIT=<n> makes it fail with status n after the last step
# (11: game files not set up, 10 or 13: build tools missing, others: failure).
set -u
here=$(cd "$(dirname "$0")" && pwd)
pace=fast
[ "${1:-}" = "--pace" ] && pace=${2:-fast}

game_files=$here/extracted
if [ ! -f "$game_files/SLES_246.80" ]; then
  echo "error: the game files are not set up: extracted/SLES_246.80 is missing. Set up from disc first." >&2
  exit 11
fi

step_delay=0.2
[ "$pace" = background ] && step_delay=0.3

echo "Quillon demo build ($pace pace)"
steps=("Reading the disc" "Recompiling the game code" "Compiling" "Linking" "Packing textures")
percent=0
for i in "${!steps[@]}"; do
  echo "STEP ${steps[$i]}"
  if [ "$i" = 0 ]; then
    read -r files bytes < <(find "$game_files" -type f -printf '%s\n' | awk '{ n++; s += $1 } END { print n + 0, s + 0 }')
    echo "read $files files ($bytes bytes) from extracted"
  fi
  for _ in $(seq 1 20); do
    percent=$((percent + 1))
    echo "PROGRESS $percent"
    sleep "$step_delay"
  done
  echo "finished: ${steps[$i]}"
done

status=${QUILLON_DEMO_BUILD_EXIT:-0}
if [ "$status" != 0 ]; then
  echo "error: the demo build was asked to fail with status $status"
  exit "$status"
fi
cp "$here/.standin/ps2EntryRunner" "$here/ps2EntryRunner" || exit 1
chmod 755 "$here/ps2EntryRunner"
echo "STEP Done"
echo "PROGRESS 100"
exit 0
