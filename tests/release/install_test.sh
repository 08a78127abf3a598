#!/usr/bin/env bash
# The installer as players and the launcher meet it, on the fixture's releases:
# a first install into the default folder, --target read by the archive and by the
# installer, an update that starts the new launcher, a plain folder from before
# the versioned layout converted, the launcher's hand-off, and a release whose
# launcher cannot start rolled back. The player's files are compared byte for
# byte around every install.
# Usage: install_test.sh SOURCE RELEASES
set -uo pipefail
src=$1 releases=$2
work=$(mktemp -d)
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
. "$src/scripts/bench_xvfb.sh"
. "$src/tests/release/release_test_lib.sh"
start_private_xvfb
export HOME=$work/home XDG_DATA_HOME=$work/data
mkdir -p "$HOME"

# links_into_current FOLDER: every program name of the current version is a link
# to .quillon/current/<name>.
links_into_current() {
  local name ok=0
  while IFS= read -r name; do
    [ "$(readlink "$1/$name")" = ".quillon/current/$name" ] || { echo "  $name is not linked" >&2; ok=1; }
  done < "$1/.quillon/current/program-files.txt"
  return $ok
}
not_in() { case $2 in *"$1"*) echo "  [$1] is in [$2]" >&2; return 1 ;; esac; }
no_leftovers() {
  ! ls -d "$1"/.quillon-release-* "$1"/.quillon/versions/*.partial-* "$1"/.quillon/trash-* \
      "$1"/.*.quillon-link-* 2>/dev/null | grep -q .
}

# ---------------------------------------------------------------------------
echo "== a first install into the default folder"
folder=$XDG_DATA_HOME/Quillon
out=$(DISPLAY='' sh "$(run_file 1.0.0)" --no-start 2>&1); code=$?
check "first install succeeds" same "$code" 0
check "it says where Quillon is" grep -q "installed in $folder" <<< "$out"
check "current is the version" same "$(readlink "$folder/.quillon/current")" versions/1.0.0
check "program names link into current" links_into_current "$folder"
check "the pipeline's top entries are linked" test -x "$folder/.standin/ps2EntryRunner" -a -L "$folder/build_game.sh"
check "the notice says installed" same "$(cat "$folder/.quillon/notice.txt")" $'installed\n1.0.0'
check "no previous version yet" test ! -e "$folder/.quillon/previous"
check "nothing left over" no_leftovers "$folder"
check "the installed launcher draws its window" launcher_starts "$folder"

echo "== --target, taken by the archive and by the installer"
sh "$(run_file 1.0.0)" --target "$work/by archive" --no-start >/dev/null 2>&1
check "--target before the installer's options" same "$(current_version "$work/by archive")" 1.0.0
check "the unpacked copy in the target is removed" no_leftovers "$work/by archive"
sh "$(run_file 1.0.0)" --quiet -- --target "$work/by installer" --no-start >/dev/null 2>&1
check "--target after --" same "$(current_version "$work/by installer")" 1.0.0
check "both readings install the same files" diff -r "$work/by archive" "$work/by installer"
out=$(sh "$(run_file 1.0.0)" --bogus 2>&1); code=$?
check "an unknown option fails" same "$code" 1
check "an unknown option is named" grep -q -- "--bogus" <<< "$out"

# ---------------------------------------------------------------------------
echo "== an update handed off by a running launcher, which starts the new one"
make_player_files "$folder"
before=$(player_fingerprint "$folder")
check "the old launcher runs" start_launcher "$folder"
(cd "$folder" && QUILLON_UPDATE_FOLDER=$folder exec sh "$(run_file 1.1.0)" > "$work/update.out" 2>&1) &
installer=$!
for _ in $(seq 1 200); do grep -q "Waiting for Quillon to close" "$work/update.out" && break; sleep 0.05; done
check "the installer waits for the running launcher" grep -q "Waiting for Quillon to close" "$work/update.out"
check "and switches nothing meanwhile" same "$(readlink "$folder/.quillon/current")" versions/1.0.0
stop_launcher
wait $installer; code=$?
check "the update succeeds" same "$code" 0
check "the player's files are unchanged" same "$(player_fingerprint "$folder")" "$before"
stop_launchers_of "$folder"
check "current is the new version" same "$(current_version "$folder")" 1.1.0
check "previous is the old one" same "$(readlink "$folder/.quillon/previous")" versions/1.0.0
# The launcher the installer started has drawn its window, so it has taken the
# notice (it reads and removes it at start).
check "the new launcher took the notice" test ! -e "$folder/.quillon/notice.txt"
check "the installer says it updated" grep -q "Quillon is updated to 1.1.0 in $folder" "$work/update.out"
check "the new build script is newer than the built game" test "$folder/build_game.sh" -nt "$folder/ps2EntryRunner"
check "nothing left over" no_leftovers "$folder"

echo "== the launcher's hand-off of a release that cannot start: rolled back"
before=$(player_fingerprint "$folder")
out=$(cd "$folder" && QUILLON_UPDATE_FOLDER=$folder QUILLON_READY_TIMEOUT=20 sh "$(run_file 1.2.0)" 2>&1); code=$?
check "the installer says it rolled back (exit 2)" same "$code" 2
check "the player's files are unchanged" same "$(player_fingerprint "$folder")" "$before"
stop_launchers_of "$folder"
check "current is the version before" same "$(current_version "$folder")" 1.1.0
check "previous is still the one before that" same "$(readlink "$folder/.quillon/previous")" versions/1.0.0
check "the failed version is gone" test ! -e "$folder/.quillon/versions/1.2.0"
check "the launcher put back took the notice" test ! -e "$folder/.quillon/notice.txt"
said=$(grep "^Quillon 1.2.0 could not start on this PC and was rolled back: " <<< "$out")
check "the installer says it rolled back" test -n "$said"
check "the reason is the loader's own" grep -q "libEOSSDK-Linux-Shipping.so" <<< "$said"
check "the reason names what lies in the folder without the folder" not_in "$folder/" "$said"
check "the version is skipped" same "$(cat "$folder/.quillon/skip_version.txt")" 1.2.0
check "the rolled-back launcher still draws" launcher_starts "$folder"

# ---------------------------------------------------------------------------
echo "== a plain folder from before the versioned layout"
plain=$work/plain
sh "$(run_file 1.0.0)" --noexec --quiet --target "$work/unpacked" >/dev/null
mkdir -p "$plain"
while IFS= read -r name; do cp -a "$work/unpacked/.quillon-release-1.0.0/$name" "$plain/"; done \
  < "$work/unpacked/.quillon-release-1.0.0/program-files.txt"
make_player_files "$work/player only"
before=$(player_fingerprint "$work/player only")
cp -a "$work/player only/." "$plain/"
old_launcher_digest=$(sha256sum < "$plain/QuillonLauncher")
out=$(sh "$(run_file 1.1.0)" --target "$plain" --no-start 2>&1); code=$?
check "the conversion succeeds" same "$code" 0
check "the old program files are kept as the previous version" \
  same "$(sha256sum < "$plain/.quillon/versions/1.0.0/QuillonLauncher")" "$old_launcher_digest"
check "previous is the old copy" same "$(readlink "$plain/.quillon/previous")" versions/1.0.0
check "the notice says updated" same "$(cat "$plain/.quillon/notice.txt")" $'updated\n1.1.0'
check "program names link into current" links_into_current "$plain"
check "the player's files are unchanged" same "$(player_fingerprint "$plain")" "$before"
check "nothing left over" no_leftovers "$plain"
check "the converted folder draws the new version" launcher_starts "$plain"
check "and says so" same "$(current_version "$plain")" 1.1.0

finish
