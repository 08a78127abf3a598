#!/usr/bin/env bash
# What make_release.sh checks and leaves: a release made with the fixture's key
# verifies with it and names its files' digests; the packaged programs are
# stripped and point at their debug parts by build id; and the releases it must
# refuse (a public key that is not the secret key's pair, a program needing a
# library that neither a desktop nor an input has) fail with a message naming why.
# Usage: make_release_test.sh SOURCE BUILD RELEASES
set -uo pipefail
src=$1 build=$2 releases=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$src/tests/release/release_test_lib.sh"

echo "== the fixture's release"
run=$(run_file 1.0.0)
check "the signature verifies with the public key" \
  minisign -V -q -p "$releases/key/minisign.pub" -m "$run" -x "$run.minisig"
json=$releases/1.0.0/release.json
check "release.json names the version" grep -q '"tag_name": "v1.0.0"' "$json"
for f in "$run" "$run.minisig"; do
  check "release.json has the digest of $(basename "$f")" \
    grep -q "\"digest\": \"sha256:$(sha256sum "$f" | cut -d' ' -f1)\"" "$json"
done
sh "$run" --noexec --quiet --target "$work/unpacked" >/dev/null
payload=$work/unpacked/.quillon-release-1.0.0
for program in QuillonLauncher qln_setup; do
  id=$(readelf -n "$payload/$program" | sed -n 's/^ *Build ID: *//p')
  debug=$releases/1.0.0/debug/.build-id/${id:0:2}/${id:2}.debug
  check "$program is stripped" test -z "$(readelf -S "$payload/$program" | grep -E '\.debug_info|\.symtab')"
  check "$program's debug part is kept under its build id" test -s "$debug"
  check "$program points at it" same "$(readelf -p .gnu_debuglink "$payload/$program" | grep -o '[0-9a-f]*\.debug')" "${id:2}.debug"
done
check "lib/ holds only the online-services library" same "$(ls "$payload/lib")" libEOSSDK-Linux-Shipping.so
for code in de es fr it; do
  check "the $code catalogue is beside the programs" test -s "$payload/locale/$code/LC_MESSAGES/quillon.mo"
done
check "the installer takes locale/ as a program file" grep -qx locale "$payload/program-files.txt"
for piece in raylib GLFW "Dear ImGui" libchdr Zstandard Roboto "Open Sans" "Font Awesome"; do
  check "THIRD_PARTY.txt has $piece's licence" grep -q "^$piece" "$payload/THIRD_PARTY.txt"
done

echo "== releases that must be refused"
minisign -G -W -p "$work/other.pub" -s "$work/other.key" >/dev/null
# refused NAME EXPECTED-TEXT OPTION...: make_release.sh fails and says EXPECTED-TEXT.
refused() {
  local name=$1 expected=$2 out code; shift 2
  out=$(bash "$src/scripts/make_release.sh" --from-build "$build" --key "$releases/key/minisign.key" \
          --pubkey "$releases/key/minisign.pub" --out "$work/$name" "$@" 2>&1); code=$?
  check "$name: fails" test $code != 0
  check "$name: says so" grep -q -- "$expected" <<< "$out" || echo "$out" | tail -n 3 >&2
}
refused "a public key that is not the pair" "does not verify with $work/other.pub" --pubkey "$work/other.pub"
refused "a library no one supplies" "needs liblzma.so.5" --launcher "$(command -v xz)"
refused "no secret key" "no minisign secret key" --key "$work/missing.key"
refused "a bad version" "not a version" --version "1.0; rm -rf"

finish
