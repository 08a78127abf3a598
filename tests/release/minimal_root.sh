#!/usr/bin/env bash
# Prints the path of a tarball of a minimal Debian 12 system as a desktop has it at
# run time, and nothing more: the base system, the C++ runtime, and the X11 and Mesa
# GL client libraries the window library loads (no fonts, no development files).
# Made once with mmdebstrap (as root) from the mirror this machine's apt uses, and
# kept in CACHE under a name keyed by its package list.
# Usage: minimal_root.sh CACHE
set -euo pipefail
cache=$1
packages=(
  # the C++ runtime (the base system has the C library)
  libstdc++6 libgcc-s1
  # X11 client libraries and the extensions GLFW loads
  libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1 libxi6 libxkbcommon0
  # OpenGL through the vendor-neutral library, Mesa's software renderer behind it
  libgl1 libglx-mesa0 libgl1-mesa-dri
)
key=$(printf '%s\n' bookworm minbase "${packages[@]}" | sha256sum | cut -c1-16)
tarball=$cache/minimal-root-bookworm-$key.tar
if [ ! -s "$tarball" ]; then
  command -v mmdebstrap >/dev/null || { echo "mmdebstrap is missing: scripts/fetch_deps.sh --with-tests" >&2; exit 1; }
  # The first archive of this machine's apt configuration that is not the security one.
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 2>/dev/null | awk '$1 !~ /security/ { print; exit }')
  [ -n "$mirror" ] || { echo "no archive found in this machine's apt configuration" >&2; exit 1; }
  mkdir -p "$cache"
  # Made beside its final name and renamed, so an interrupted run leaves no tarball
  # that looks whole.
  partial=$cache/.minimal-root-$key.partial.tar
  mmdebstrap --quiet --variant=minbase --mode=root --format=tar \
    --include="$(IFS=,; echo "${packages[*]}")" bookworm "$partial" "$mirror" >&2
  mv "$partial" "$tarball"
fi
echo "$tarball"
