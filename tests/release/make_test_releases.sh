#!/usr/bin/env bash
# The release tests' fixture: three releases made by scripts/make_release.sh from
# the test build, signed with a key pair of their own, into OUT:
#   OUT/1.0.0, OUT/1.1.0  working releases with the stand-in inputs
#   OUT/1.2.0             one whose online-services library is not an ELF file, so
#                         the dynamic loader refuses to start its launcher
# Usage: make_test_releases.sh SOURCE BUILD OUT
set -euo pipefail
src=$1 build=$2 out=$3
# The launcher packaged, and the key pair its releases are signed with.
launcher=$build/bin/QuillonLauncher
rm -rf "$out"
mkdir -p "$out/key" "$out/broken-online"
minisign -G -W -p "$out/key/minisign.pub" -s "$out/key/minisign.key" >/dev/null
printf 'not a library\n' > "$out/broken-online/libEOSSDK-Linux-Shipping.so"
for v in 1.0.0 1.1.0 1.2.0; do
  extra=()
  [ $v = 1.2.0 ] && extra=(--online-services "$out/broken-online")
  bash "$src/scripts/make_release.sh" --version $v --from-build "$build" --launcher "$launcher" \
    --key "$out/key/minisign.key" --pubkey "$out/key/minisign.pub" --out "$out/$v" \
    --base-url http://127.0.0.1:1/v$v "${extra[@]}" > "$out/$v.log" 2>&1 ||
    { cat "$out/$v.log"; exit 1; }
done
cat "$out/1.0.0.log"
