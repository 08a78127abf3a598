#!/usr/bin/env bash
# The release on a minimal desktop system: a Debian 12 root with only what a
# desktop has at run time (minimal_root.sh), in which the .run installs with the
# system's own sh and tools and starts the launcher under our Xvfb (the root sees
# the X socket through a bind mount). The launcher must draw its window with the
# libraries of its lib/ folder; every library the programs need must resolve
# inside the root, and lib/ must hold nothing the root already has. A screenshot
# is taken from outside for a person to look at.
# Runs as root (chroot), with /proc mounted in a private mount namespace.
# Usage: minimal_root_test.sh SOURCE RELEASES ROOT_CACHE SHOT_DIR X11_TOOL
set -uo pipefail
src=$1 releases=$2 root_cache=$3 shots=$4 x11_tool=$5
[ "$(id -u)" = 0 ] || { echo "needs root (chroot)"; exit 1; }
work=$(mktemp -d)
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || kill $xvfb_pid 2>/dev/null; rm -rf --one-file-system "$work"' EXIT
. "$src/scripts/bench_xvfb.sh"
. "$src/tests/release/release_test_lib.sh"

tarball=$(bash "$src/tests/release/minimal_root.sh" "$root_cache") || exit 1
root=$work/root
mkdir -p "$root"
tar -xf "$tarball" -C "$root"
start_private_xvfb
mkdir -p "$root/tmp/.X11-unix"
cp "$(run_file 1.0.0)" "$root/tmp/quillon.run"

# in_root COMMAND...: runs a shell command inside the root, with /proc and the X
# socket mounted in a mount namespace of its own, as a player's session has them.
in_root() {
  unshare -m --propagation private sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" || exit 97
    exec chroot "$root" env -i HOME=/root DISPLAY="$DISPLAY" PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      QUILLON_READY_TIMEOUT=60 sh -c "$*"' sh "$root" "$@"
}

echo "== the .run installs and starts the launcher inside the root"
out=$(in_root 'sh /tmp/quillon.run --target /opt/Quillon' 2>&1); code=$?
echo "$out" | sed 's/^/  | /'
check "the installer succeeds there (the launcher drew its window)" same "$code" 0
folder=$root/opt/Quillon
check "current is the version" same "$(readlink "$folder/.quillon/current")" versions/1.0.0
mkdir -p "$shots"
check "the window settles" "$x11_tool" still "Quillon Launcher" 0.5 20
check "a screenshot is taken" "$x11_tool" shot "$shots/release_minimal_root.png" "Quillon Launcher"
echo "screenshot: $shots/release_minimal_root.png"
stop_launchers_of "$folder"

echo "== the libraries inside the root"
ldd_out=$(in_root 'ldd /opt/Quillon/QuillonLauncher; ldd /opt/Quillon/qln_setup' 2>&1)
echo "$ldd_out" | sed 's/^/  | /'
check "every library the programs need is found" test -z "$(grep 'not found' <<< "$ldd_out")"
check "the online-services library comes from lib/" \
  grep -E -q 'libEOSSDK-Linux-Shipping.so => /opt/Quillon/(.quillon/versions/1.0.0/)?lib/' <<< "$ldd_out"
system_libs=$(in_root 'ldconfig -p' 2>/dev/null | awk '{ print $1 }')
for lib in "$folder"/.quillon/current/lib/*; do
  name=$(basename "$lib")
  check "lib/$name is not one the system has" test -z "$(grep -x -F "$name" <<< "$system_libs")"
done

finish
