#!/usr/bin/env bash
# The release tests' fixture: releases made by scripts/make_release.sh from the
# test build's launcher that trusts the build's test key, into OUT:
#   OUT/1.0.0, OUT/1.1.0  working releases with the stand-in inputs
#   OUT/1.2.0             one whose online-services library is not an ELF file, so
#                         the dynamic loader refuses to start its launcher
#   OUT/1.3.0             a working release signed with another key than the test
#                         key (OUT/other-key), which the launchers must refuse
# Usage: make_test_releases.sh SOURCE BUILD OUT
set -euo pipefail
src=$1 build=$2 out=$3
# The launcher packaged (it trusts the build's test key), and that key pair.
launcher=$build/bin/QuillonLauncher-testkey
key=$build/test-release-key
rm -rf "$out"
mkdir -p "$out/key" "$out/other-key" "$out/broken-online"
cp "$key/minisign.pub" "$key/minisign.key" "$out/key/"
minisign -G -W -p "$out/other-key/minisign.pub" -s "$out/other-key/minisign.key" >/dev/null
printf 'not a library\n' > "$out/broken-online/libEOSSDK-Linux-Shipping.so"
for v in 1.0.0 1.1.0 1.2.0 1.3.0; do
  extra=()
  signer=$out/key
  [ $v = 1.2.0 ] && extra=(--online-services "$out/broken-online")
  [ $v = 1.3.0 ] && signer=$out/other-key
  bash "$src/scripts/make_release.sh" --version $v --from-build "$build" --launcher "$launcher" \
    --key "$signer/minisign.key" --pubkey "$signer/minisign.pub" --out "$out/$v" \
    --base-url http://127.0.0.1:1/v$v "${extra[@]}" > "$out/$v.log" 2>&1 ||
    { cat "$out/$v.log"; exit 1; }
done
cat "$out/1.0.0.log"
