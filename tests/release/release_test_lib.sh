# Sourced by the release tests: checks that count, the player's files of a
# launcher folder and their fingerprint, and starting a folder's launcher under
# the private Xvfb (scripts/bench_xvfb.sh) until it has drawn its window.
# Needs $work (the test's temporary folder) and $releases (the fixture's folder).

passed=0 failed=0
check() {  # check DESCRIPTION COMMAND...: the command must succeed
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}
same() { [ "$1" = "$2" ] || { echo "  expected [$2], got [$1]" >&2; return 1; }; }

run_file() { echo "$releases/$1/Quillon-$1-linux-x86_64.run"; }

# make_player_files FOLDER: what a player has in a launcher folder.
make_player_files() {
  mkdir -p "$1/extracted/DATA" "$1/mods/Brighter Lanterns" "$1/mc0" "$1/backups"
  printf 'volume = 35\nfullscreen = false\n' > "$1/launcher.ini"
  printf 'the disc executable\n' > "$1/extracted/SLES_246.80"
  head -c 70000 /dev/urandom > "$1/extracted/DATA/MAP.BIN"
  printf 'name = Brighter Lanterns\nenabled = true\n' > "$1/mods/Brighter Lanterns/mod.ini"
  printf '#!/bin/sh\necho the built game\n' > "$1/ps2EntryRunner"
  chmod 755 "$1/ps2EntryRunner"
  head -c 8192 /dev/urandom > "$1/mc0/Mcd001.ps2"
  printf 'game log\n' > "$1/run_log.txt"
}

# player_fingerprint FOLDER: every file outside .quillon that is not a link into
# it, with its bytes' digest. The lock file and the installer's own unpacked copy
# (which `--target` puts in the folder until the installer ends) are not the
# player's, nor are the program files a folder from before versions holds plainly
# (the names of $program_files, when set).
player_fingerprint() {
  local prune=(-path ./.quillon -o -path './.quillon-release-*') name
  if [ -n "${program_files:-}" ]; then
    while IFS= read -r name; do prune+=(-o -path "./$name"); done < "$program_files"
  fi
  (cd "$1" && find . \( "${prune[@]}" \) -prune -o -type f ! -name launcher.lock -print0 |
     sort -z | xargs -0 -r sha256sum)
}

# start_launcher FOLDER: starts FOLDER/QuillonLauncher and waits until it has
# drawn its first frame (its ready file); sets launcher_pid. Fails when it ends
# first or has not drawn within 30 s.
start_launcher() {
  local ready=$work/ready.$$ i
  rm -f "$ready"
  (cd "$1" && QUILLON_READY_FILE=$ready exec "$1/QuillonLauncher" </dev/null >/dev/null 2>"$work/launcher.err") &
  launcher_pid=$!
  for i in $(seq 1 600); do
    [ -e "$ready" ] && return 0
    kill -0 $launcher_pid 2>/dev/null || break
    sleep 0.05
  done
  echo "  the launcher in $1 did not draw:" >&2
  tail -n 3 "$work/launcher.err" >&2
  stop_launcher
  return 1
}
stop_launcher() { kill -KILL "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null; return 0; }

# launcher_starts FOLDER: the folder's launcher draws its window; then it is ended.
launcher_starts() { start_launcher "$1" && stop_launcher; }

# current_version FOLDER: the version the folder's top-level version.txt names.
current_version() { head -n 1 "$1/version.txt" 2>/dev/null; }

# stop_launchers_of FOLDER: ends every launcher running from FOLDER's versions
# (started by an installer, which leaves it running).
stop_launchers_of() {
  local exe p
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case $exe in "$1"/.quillon/versions/*) kill -KILL "${p#/proc/}" 2>/dev/null ;; esac
  done
}
