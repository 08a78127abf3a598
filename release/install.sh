#!/bin/sh
# Installs or updates a Quillon launcher folder from the release folder this script
# lies in (the self-extracting .run unpacks it and starts us; POSIX sh, so it runs
# with dash and the tools of a minimal Debian system).
#
# The folder keeps each version's program files in .quillon/versions/<dir>/ and links
# every top-level program name to .quillon/current/<name>; the one switch between
# versions is a new `current` link renamed over the old one. Every step before it
# leaves the old version whole, every step after it the new one, whether we are
# killed or the disk fills up. Player files (launcher.ini, extracted/, mods/, ...)
# are never written.
#
#   install.sh [--target FOLDER] [--no-start] [--help]
# Environment: QUILLON_UPDATE_FOLDER (the launcher's hand-off: update that folder),
# QUILLON_READY_TIMEOUT (seconds the new launcher has to draw its window, default 30),
# QUILLON_INSTALL_STOP_AT=N (tests: we kill ourselves at step N, as a power cut would).
# Exit codes: 0 done, 1 failed with nothing changed, 2 rolled back.

set -u
umask 022

say() { printf '%s\n' "$*"; }
warn() { printf 'Warning: %s\n' "$*" >&2; }
# fail MESSAGE: nothing was switched yet, so the folder is as it was.
fail() {
  printf 'Quillon was not installed: %s\n' "$*" >&2
  cleanup
  exit 1
}

# The numbered points where a test may stop us dead (no trap runs, as with a kill -9).
step=0
checkpoint() {
  step=$((step + 1))
  if [ "${QUILLON_INSTALL_STOP_AT:-0}" = "$step" ]; then kill -KILL $$; fi
}

payload=$(cd "$(dirname "$0")" && pwd) || exit 1
version=$(head -n 1 "$payload/version.txt" 2>/dev/null)
[ -n "$version" ] && [ -f "$payload/program-files.txt" ] || {
  printf 'This installer is incomplete (no version.txt or program-files.txt): download it again.\n' >&2
  exit 1
}

usage() {
  cat <<EOF
Quillon $version for Linux (x86_64)

  $(basename "${MS_BUNDLE:-Quillon-$version-linux-x86_64.run}") [--target FOLDER] [--no-start]

Installs Quillon into ${XDG_DATA_HOME:-\$HOME/.local/share}/Quillon, or into FOLDER, and
starts it. A folder that holds an earlier Quillon is updated in place: your settings,
game files, mods and memory cards stay as they are, and the version you had is kept
so you can go back to it (Advanced page).
  --target FOLDER  install into FOLDER
  --no-start       install only; do not start the launcher
EOF
}

# ---------------------------------------------------------------------------
# Command line and the folder to install into
# ---------------------------------------------------------------------------
folder=
no_start=0
while [ $# -gt 0 ]; do
  case $1 in
    --target) [ $# -ge 2 ] || { usage >&2; exit 1; }; folder=$2; shift ;;
    --target=*) folder=${1#--target=} ;;
    --no-start) no_start=1 ;;
    -h|--help) usage; exit 0 ;;
    *) printf 'Unknown option: %s\n\n' "$1" >&2; usage >&2; exit 1 ;;
  esac
  shift
done

# Started as `<run> --target FOLDER`, the archive's own code took --target and
# unpacked us into FOLDER/.quillon-release-<version>: FOLDER is our working
# directory then, and the unpacked copy is ours to remove.
extracted_in_place=0
if [ -z "$folder" ] && [ "$(basename "$payload")" = ".quillon-release-$version" ] &&
   [ "$(dirname "$payload")" = "$(pwd)" ] && [ "${QUILLON_TARGET_GIVEN:-}" = 1 ]; then
  folder=$(pwd)
  extracted_in_place=1
fi
unset QUILLON_TARGET_GIVEN
if [ -z "$folder" ] && [ -n "${QUILLON_UPDATE_FOLDER:-}" ]; then
  folder=$QUILLON_UPDATE_FOLDER
fi
unset QUILLON_UPDATE_FOLDER
[ -n "$folder" ] || folder=${XDG_DATA_HOME:-$HOME/.local/share}/Quillon

staged=
trash=
lock_held=0
cleanup() {
  [ -z "$staged" ] || rm -rf "$staged"
  [ -z "$trash" ] || rm -rf "$trash"
  if [ $extracted_in_place = 1 ]; then rm -rf "$payload"; fi
}
trap 'cleanup; exit 1' INT TERM HUP

mkdir -p "$folder" 2>/dev/null || fail "cannot create the folder $folder"
folder=$(cd "$folder" && pwd) || fail "cannot enter the folder $folder"
q=$folder/.quillon
mkdir -p "$q/versions" 2>/dev/null || fail "cannot write in $folder"
checkpoint  # 1

# ---------------------------------------------------------------------------
# Wait for the folder's launcher to close (it holds an flock on launcher.lock)
# ---------------------------------------------------------------------------
if command -v flock >/dev/null 2>&1; then
  exec 9>>"$folder/launcher.lock" || fail "cannot open $folder/launcher.lock"
  if ! flock -n 9; then
    say "Waiting for Quillon to close in $folder ..."
    flock -w 60 9 || { exec 9>&-; fail "Quillon is still running in $folder; close it and try again"; }
  fi
  lock_held=1
fi
checkpoint  # 2

# Leftovers of installers that died: their staged copies, their trash, their
# half-made links, and a copy `--target` unpacked into the folder.
for leftover in "$q/versions"/*.partial-* "$q"/trash-*; do
  [ -e "$leftover" ] || continue
  pid=${leftover##*-}
  if [ "$pid" != $$ ] && ! kill -0 "$pid" 2>/dev/null; then rm -rf "$leftover"; fi
done
rm -f "$folder"/.*.quillon-link-* "$q"/*.new-* "$q"/ready-* "$q"/launcher-pid-* 2>/dev/null
for leftover in "$folder"/.quillon-release-*; do
  [ -d "$leftover" ] && [ "$leftover" != "$payload" ] && rm -rf "$leftover"
done

# ---------------------------------------------------------------------------
# What the folder holds now
# ---------------------------------------------------------------------------
# link_target LINK: where a symbolic link points, empty when it is none.
link_target() { [ -L "$1" ] && readlink "$1"; }

old_current=$(link_target "$q/current")
old_previous=$(link_target "$q/previous")
first_install=0
convert=0
if [ -n "$old_current" ] && [ -d "$q/$old_current" ]; then
  :
elif [ -e "$folder/QuillonLauncher" ] && [ ! -L "$folder/QuillonLauncher" ]; then
  convert=1
else
  old_current=
  [ -e "$folder/QuillonLauncher" ] || first_install=1
fi

# free_dir NAME: NAME, or NAME-2, NAME-3 ... whichever is not taken in versions/.
free_dir() {
  n=1 candidate=$1
  while [ -e "$q/versions/$candidate" ] || [ -L "$q/versions/$candidate" ]; do
    n=$((n + 1)); candidate=$1-$n
  done
  printf '%s' "$candidate"
}

# flush FOLDER: its files on the disk before we point at them.
flush() { sync -f "$1" 2>/dev/null || sync; }

# replace_with_link NAME: the top-level NAME becomes a link to .quillon/current/NAME,
# through a new link renamed over it (a plain folder is moved aside to the trash
# first: nothing renames a link over a folder).
replace_with_link() {
  tmp=$folder/.$1.quillon-link-$$
  rm -f "$tmp"
  ln -s ".quillon/current/$1" "$tmp" || return 1
  if [ -d "$folder/$1" ] && [ ! -L "$folder/$1" ]; then
    mv "$folder/$1" "$trash/$1" || return 1
  fi
  mv -f "$tmp" "$folder/$1"
}

# switch_link NAME TARGET: .quillon/NAME points at TARGET, by one rename.
switch_link() {
  rm -f "$q/$1.new-$$"
  ln -s "$2" "$q/$1.new-$$" && mv -f -T "$q/$1.new-$$" "$q/$1"
}

# ---------------------------------------------------------------------------
# A folder from before this layout: its program files become a version first
# ---------------------------------------------------------------------------
if [ $convert = 1 ]; then
  old_version=$(head -n 1 "$folder/version.txt" 2>/dev/null)
  [ -n "$old_version" ] || old_version=old
  old_dir=$(free_dir "$old_version")
  staged=$q/versions/$old_dir.partial-$$
  mkdir "$staged" || fail "cannot write in $q/versions"
  : > "$staged/program-files.txt"
  while IFS= read -r name; do
    [ -n "$name" ] && [ -e "$folder/$name" ] && [ ! -L "$folder/$name" ] || continue
    cp -R -p "$folder/$name" "$staged/$name" || fail "cannot copy $name (is the disk full?)"
    printf '%s\n' "$name" >> "$staged/program-files.txt"
  done < "$payload/program-files.txt"
  checkpoint  # 3
  flush "$staged"
  mv "$staged" "$q/versions/$old_dir" || fail "cannot rename the copy of the old version"
  staged=
  checkpoint  # 4
  switch_link current "versions/$old_dir" || fail "cannot write in $q"
  old_current=versions/$old_dir
  checkpoint  # 5
  # The launcher first: once it is a link its own libraries come from the version
  # folder, whatever state the other top names are in.
  trash=$q/trash-$$
  mkdir -p "$trash"
  for name in QuillonLauncher $(cat "$q/versions/$old_dir/program-files.txt"); do
    [ -e "$folder/$name" ] && [ ! -L "$folder/$name" ] || continue
    replace_with_link "$name" || fail "cannot replace $name with a link"
    checkpoint  # 6 ...
  done
  rm -rf "$trash"
  trash=
fi

# ---------------------------------------------------------------------------
# The new version, staged beside the others on the folder's own file system
# ---------------------------------------------------------------------------
new_dir=$(free_dir "$version")
staged=$q/versions/$new_dir.partial-$$
mkdir "$staged" || fail "cannot write in $q/versions"
checkpoint
while IFS= read -r name; do
  [ -n "$name" ] || continue
  cp -R "$payload/$name" "$staged/$name" || fail "cannot copy $name (is the disk full?)"
done < "$payload/program-files.txt"
cp "$payload/program-files.txt" "$staged/program-files.txt" || fail "cannot copy the file list (is the disk full?)"
checkpoint
# The pipeline's files carry the install time, so a new build script is newer than
# the game the old one built.
if [ -f "$payload/pipeline-files.txt" ]; then
  while IFS= read -r name; do
    [ -n "$name" ] && [ -e "$staged/$name" ] && find "$staged/$name" -exec touch -h {} + 2>/dev/null
  done < "$payload/pipeline-files.txt"
fi
flush "$staged"
checkpoint
mv "$staged" "$q/versions/$new_dir" || fail "cannot rename the staged version (is the disk full?)"
staged=
checkpoint

# Every top-level name of the new version links into current (names the current
# version lacks dangle until the switch). A plain file under a name the current
# version lists is the old copy a converting installer did not get to (the version
# folder holds the same); any other is the player's and is left alone.
while IFS= read -r name; do
  [ -n "$name" ] || continue
  if [ -L "$folder/$name" ]; then
    [ "$(readlink "$folder/$name")" = ".quillon/current/$name" ] && continue
  elif [ -e "$folder/$name" ]; then
    if [ -z "$old_current" ] || ! grep -qxF -- "$name" "$q/$old_current/program-files.txt" 2>/dev/null; then
      warn "$folder/$name is not Quillon's; it is left as it is"
      continue
    fi
  fi
  trash=$q/trash-$$
  mkdir -p "$trash"
  replace_with_link "$name" || fail "cannot write the link $folder/$name"
  checkpoint
done < "$payload/program-files.txt"
[ -z "$trash" ] || { rm -rf "$trash"; trash=; }

# ---------------------------------------------------------------------------
# The switch
# ---------------------------------------------------------------------------
if [ -n "$old_current" ]; then
  switch_link previous "$old_current" || fail "cannot write in $q"
  checkpoint
fi
switch_link current "versions/$new_dir" || fail "cannot write in $q"
checkpoint
flush "$q"

# From here on the folder holds the new version.
write_notice() {  # write_notice LINE...
  printf '%s\n' "$@" > "$q/notice.txt.new-$$" && mv -f "$q/notice.txt.new-$$" "$q/notice.txt"
}
if [ $first_install = 1 ]; then
  write_notice installed "$version"
else
  write_notice updated "$version"
fi
[ $extracted_in_place = 0 ] || { rm -rf "$payload"; extracted_in_place=0; }

# keep_only CURRENT PREVIOUS: removes every version folder but these two.
keep_only() {
  for dir in "$q/versions"/*; do
    [ -d "$dir" ] || continue
    case "versions/${dir##*/}" in
      "$1"|"$2") ;;
      *) rm -rf "$dir" ;;
    esac
  done
}

if [ $first_install = 1 ]; then
  if ! "$folder/QuillonLauncher" --add-to-app-menu </dev/null >/dev/null 2>&1; then
    warn "the applications menu entry could not be written; start Quillon from $folder"
  fi
  say "Quillon $version is installed in $folder"
  say "  Start it: $folder/QuillonLauncher (or Quillon in your applications menu)"
  say "  Your settings, game files and mods will be kept in that folder too."
fi

# ---------------------------------------------------------------------------
# Start the new launcher and see that it draws its window
# ---------------------------------------------------------------------------
[ $lock_held = 1 ] && exec 9>&-
if [ $no_start = 1 ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }; then
  keep_only "versions/$new_dir" "$old_current"
  [ $first_install = 1 ] || say "Quillon is updated to $version in $folder"
  exit 0
fi

# start_launcher: starts the folder's launcher in its own session; sets
# short_reason TEXT: the launcher's last words as a player reads them: paths
# inside the folder without the folder, and without the program's own name in
# front (the loader starts its lines with it).
short_reason() {
  rest=$1 short=
  while :; do
    case $rest in
      *"$folder/"*) short=$short${rest%%"$folder/"*}; rest=${rest#*"$folder/"} ;;
      *) break ;;
    esac
  done
  short=$short$rest
  printf '%s\n' "${short#QuillonLauncher: }"
}

# launcher_outcome to ready, or to the reason it did not get there.
start_launcher() {
  ready=$q/ready-$$
  err=$q/launcher-stderr.txt
  status=$q/launcher-status-$$
  pidfile=$q/launcher-pid-$$
  rm -f "$ready" "$status" "$pidfile"
  : > "$status.wanted"
  # The subshell waits for the launcher and notes how it ended, while we still
  # want to know (a launcher that drew its window runs on after we end).
  ( cd "$folder" && QUILLON_READY_FILE=$ready setsid sh -c 'echo $$ > "$1"; shift; exec "$@"' sh \
      "$pidfile" "$folder/QuillonLauncher" </dev/null >/dev/null 2>"$err"
    code=$?
    [ -e "$status.wanted" ] && echo $code > "$status.tmp" && mv "$status.tmp" "$status" ) </dev/null >/dev/null 2>&1 &
  timeout=${QUILLON_READY_TIMEOUT:-30}
  waited=0
  launcher_outcome=
  while [ -z "$launcher_outcome" ]; do
    if [ -e "$ready" ]; then
      launcher_outcome=ready
    elif [ -e "$status" ]; then
      code=$(cat "$status")
      reason=$(grep -v '^[[:space:]]*$' "$err" 2>/dev/null | tail -n 1)
      if [ -z "$reason" ]; then
        if [ "$code" -gt 128 ]; then reason="it was stopped by signal $((code - 128))"
        else reason="it exited with code $code"; fi
      fi
      launcher_outcome=$(short_reason "$reason")
    elif [ $waited -ge $((timeout * 10)) ]; then
      pid=$(cat "$pidfile" 2>/dev/null)
      [ -z "$pid" ] || kill -TERM "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null
      launcher_outcome="it did not open its window within $timeout s"
    else
      sleep 0.1
      waited=$((waited + 1))
    fi
  done
  rm -f "$ready" "$pidfile"
  [ "$launcher_outcome" = ready ] || wait
  rm -f "$status.wanted" "$status"
}

start_launcher
if [ "$launcher_outcome" = ready ]; then
  keep_only "versions/$new_dir" "$old_current"
  [ $first_install = 1 ] || say "Quillon is updated to $version in $folder"
  exit 0
fi

reason=$launcher_outcome
if [ -z "$old_current" ]; then
  printf 'Quillon %s is installed in %s but could not start on this PC: %s\n' "$version" "$folder" "$reason" >&2
  exit 1
fi
# Going back: the previous version becomes current again, the failed one goes.
switch_link current "$old_current"
if [ -n "$old_previous" ] && [ -d "$q/$old_previous" ] && [ "$old_previous" != "$old_current" ]; then
  switch_link previous "$old_previous"
else
  rm -f "$q/previous"
fi
write_notice rolled-back "$version" "$reason"
printf '%s\n' "$version" > "$q/skip_version.txt.new-$$" && mv -f "$q/skip_version.txt.new-$$" "$q/skip_version.txt"
rm -rf "$q/versions/$new_dir"
printf 'Quillon %s could not start on this PC and was rolled back: %s\n' "$version" "$reason" >&2
start_launcher
[ "$launcher_outcome" = ready ] || warn "the previous version did not start either: $launcher_outcome"
exit 2
