#!/usr/bin/env bash
# The installer killed at every step: an update of an installed folder and the
# conversion of a plain folder are stopped dead (kill -9) at each of the
# installer's steps in turn. After each stop the folder must start the old or the
# new version whole, the player's files must be unchanged byte for byte, and the
# next installer must finish the job and leave nothing of the dead one behind.
# Usage: interrupted_test.sh SOURCE RELEASES
set -uo pipefail
src=$1 releases=$2
work=$(mktemp -d)
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
. "$src/scripts/bench_xvfb.sh"
. "$src/tests/release/release_test_lib.sh"
start_private_xvfb
export HOME=$work/home
mkdir -p "$HOME"

# The two starting folders, made once: installed 1.0.0, and 1.0.0's files laid
# out plainly as launcher folders were before versions; both with player files.
sh "$(run_file 1.0.0)" --target "$work/installed" --no-start >/dev/null 2>&1
sh "$(run_file 1.0.0)" --noexec --quiet --target "$work/unpacked" >/dev/null
mkdir -p "$work/plain"
while IFS= read -r name; do cp -a "$work/unpacked/.quillon-release-1.0.0/$name" "$work/plain/"; done \
  < "$work/unpacked/.quillon-release-1.0.0/program-files.txt"
program_files=$work/unpacked/.quillon-release-1.0.0/program-files.txt
make_player_files "$work/player"
player=$(player_fingerprint "$work/player")
cp -a "$work/player/." "$work/installed/"
cp -a "$work/player/." "$work/plain/"

for start in installed plain; do
  step=1
  while :; do
    folder=$work/try
    rm -rf "$folder"
    cp -a "$work/$start" "$folder"
    QUILLON_INSTALL_STOP_AT=$step sh "$(run_file 1.1.0)" --target "$folder" --no-start >/dev/null 2>&1
    code=$?
    [ $code = 137 ] || break  # ran past its last step
    v=$(current_version "$folder")
    what="$start folder, killed at step $step (version [$v])"
    check "$what: old or new version" test "$v" = 1.0.0 -o "$v" = 1.1.0
    check "$what: player files unchanged" same "$(player_fingerprint "$folder")" "$player"
    check "$what: the launcher draws" launcher_starts "$folder"
    sh "$(run_file 1.1.0)" --target "$folder" --no-start >/dev/null 2>&1
    check "$what: the next installer finishes" same "$(current_version "$folder")" 1.1.0
    check "$what: and removes the dead one's leftovers" \
      test -z "$(ls -d "$folder"/.quillon/versions/*.partial-* "$folder"/.quillon/trash-* 2>/dev/null)"
    check "$what: player files still unchanged" same "$(player_fingerprint "$folder")" "$player"
    step=$((step + 1))
  done
  echo "$start folder: killed at each of $((step - 1)) steps"
  check "$start folder: the uninterrupted install succeeds" same "$code" 0
  check "$start folder: the installer has steps to stop at" test $step -gt 5
done

finish
