#!/usr/bin/env bash
# Makes a signed release: the self-installing Quillon-<version>-linux-x86_64.run
# (makeself around release/install.sh and the program files), its minisign
# signature, release.json for the update check, and the programs' debug parts
# under debug/.build-id/. It checks what it makes: the signature against the
# public key, the libraries the programs need against what a desktop has, the
# size of our own part and the newest C library version the programs ask for.
#
# Usage: scripts/make_release.sh [--version V] [--key FILE] [--pubkey FILE]
#          [--from-build DIR] [--launcher FILE] [--pipeline DIR]
#          [--online-services DIR] [--base-url URL] [--out DIR]
# Without --from-build it configures and builds build/release-build first.
set -euo pipefail

say() { printf '[release] %s\n' "$*"; }
die() { printf '[release] error: %s\n' "$*" >&2; exit 1; }

top=$(cd "$(dirname "$0")/.." && pwd)

# The goals a release must meet.
own_size_goal=$((6 * 1024 * 1024))  # launcher, qln_setup, our libraries and assets
glibc_goal=2.35                      # the oldest C library the programs must run with

# Libraries every desktop Linux has, which we never bundle: the C and C++
# runtimes, and the X11 and OpenGL client libraries the window library uses.
desktop_libraries=(
  # the C library and its parts, the dynamic loader
  libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 ld-linux-x86-64.so.2
  # the C++ runtime and the compiler's support library
  libstdc++.so.6 libgcc_s.so.1
  # X11 and its extensions
  libX11.so.6 libXext.so.6 libXrandr.so.2 libXinerama.so.1 libXcursor.so.1 libXi.so.6
  libxcb.so.1 libXau.so.6 libXdmcp.so.6 libxkbcommon.so.0
  # OpenGL through the vendor-neutral dispatch (Mesa or a vendor driver behind it)
  libGL.so.1 libGLX.so.0 libGLdispatch.so.0 libOpenGL.so.0 libEGL.so.1
)
online_services_library=libEOSSDK-Linux-Shipping.so

# ---------------------------------------------------------------------------
# Command line
# ---------------------------------------------------------------------------
version=$(head -n 1 "$top/VERSION")
key=$HOME/.minisign/minisign.key
pubkey=$top/release/quillon-release.pub
from_build=
launcher=
pipeline=
online=
base_url=https://example.invalid/quillon/releases/download
out=$top/build/release
base_url_given=0
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || die "$1 needs a value (see the usage at the top of $0)"
  case $1 in
    --version) version=$2 ;;
    --key) key=$2 ;;
    --pubkey) pubkey=$2 ;;
    --from-build) from_build=$2 ;;
    --launcher) launcher=$2 ;;
    --pipeline) pipeline=$2 ;;
    --online-services) online=$2 ;;
    --base-url) base_url=$2; base_url_given=1 ;;
    --out) out=$2 ;;
    *) die "unknown option $1 (see the usage at the top of $0)" ;;
  esac
  shift 2
done
[ $base_url_given = 1 ] || base_url="$base_url/v$version"
[[ $version =~ ^[0-9]+(\.[0-9]+)*([-+][0-9A-Za-z.]+)?$ ]] || die "not a version: $version"
[ -f "$key" ] || die "no minisign secret key at $key (--key FILE)"
[ -f "$pubkey" ] || die "no public key at $pubkey (--pubkey FILE)"
for tool in makeself minisign objcopy objdump readelf sha256sum; do
  command -v $tool >/dev/null || die "$tool is missing: run scripts/fetch_deps.sh"
done

# ---------------------------------------------------------------------------
# The programs
# ---------------------------------------------------------------------------
if [ -z "$from_build" ]; then
  from_build=$top/build/release-build
  launcher_opts=()
  if command -v ccache >/dev/null; then
    launcher_opts=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  say "building in $from_build"
  cmake -S "$top" -B "$from_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLN_BUILD_TESTS=OFF \
    "${launcher_opts[@]}" >/dev/null
  cmake --build "$from_build" -j "$(nproc 2>/dev/null || echo 2)" \
    --target QuillonLauncher qln_setup qln_eos_sdk qln_standin_game
fi
from_build=$(cd "$from_build" && pwd)
launcher=${launcher:-$from_build/bin/QuillonLauncher}
setup_tool=$from_build/bin/qln_setup
icon=$from_build/generated/quillon_icon.png
catalogues=$from_build/bin/locale
for f in "$launcher" "$setup_tool" "$icon"; do
  [ -f "$f" ] || die "$f is missing: build first"
done
[ -d "$catalogues" ] || die "$catalogues (the translations) is missing: build first"

out=$(mkdir -p "$out" && cd "$out" && pwd)
work=$(mktemp -d "$out/.staging.XXXXXX")
trap 'rm -rf "$work"' EXIT
standins=()

# The inputs: the stand-ins unless given, laid out as the demo folder has them.
if [ -z "$pipeline" ]; then
  pipeline=$work/standin-pipeline
  mkdir -p "$pipeline/.standin"
  [ -x "$from_build/tools/qln_standin_game" ] || die "$from_build/tools/qln_standin_game is missing"
  install -m 755 "$top/scripts/demo/build_game.sh" "$pipeline/build_game.sh"
  install -m 755 "$from_build/tools/qln_standin_game" "$pipeline/.standin/ps2EntryRunner"
  standins+=("pipeline (build_game.sh and the game)")
fi
if [ -z "$online" ]; then
  online=$from_build/bin/lib
  standins+=("online services ($online_services_library)")
fi
[ -d "$pipeline" ] || die "the pipeline input $pipeline is not a folder"
[ -f "$online/$online_services_library" ] || die "no $online_services_library in $online"

payload_name=.quillon-release-$version
payload=$work/archive/$payload_name
mkdir -p "$payload/lib" "$out/debug/.build-id"

# ---------------------------------------------------------------------------
# Debug parts split off, programs stripped
# ---------------------------------------------------------------------------
# split_program FILE NAME: payload/NAME stripped, its debug part by build id.
split_program() {
  local file=$1 name=$2 id
  id=$(readelf -n "$file" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p' | head -n 1)
  [ ${#id} -gt 2 ] || die "$file has no build id (link with --build-id)"
  local debug=$out/debug/.build-id/${id:0:2}/${id:2}.debug
  mkdir -p "$(dirname "$debug")"
  objcopy --only-keep-debug "$file" "$debug"
  objcopy --strip-all --add-gnu-debuglink="$debug" "$file" "$payload/$name"
  chmod 755 "$payload/$name"
}
split_program "$launcher" QuillonLauncher
split_program "$setup_tool" qln_setup

# ---------------------------------------------------------------------------
# The libraries the programs need that a desktop does not have
# ---------------------------------------------------------------------------
needed_of() { readelf -d "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

queue=("$payload/QuillonLauncher" "$payload/qln_setup")
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}; queue=("${queue[@]:1}")
  for lib in $(needed_of "$file"); do
    [[ " ${desktop_libraries[*]} " == *" $lib "* ]] && continue
    [ -e "$payload/lib/$lib" ] && continue
    [ -f "$online/$lib" ] ||
      die "$(basename "$file") needs $lib, which a desktop does not have and no input supplies"
    install -m 644 "$online/$lib" "$payload/lib/$lib"
    if is_elf "$payload/lib/$lib"; then queue+=("$payload/lib/$lib")
    else say "warning: $lib of $online is not an ELF library; the launcher will not start with it"; fi
  done
done

# ---------------------------------------------------------------------------
# The files beside the programs
# ---------------------------------------------------------------------------
printf '%s\n' "$version" > "$payload/version.txt"
install -m 644 "$icon" "$payload/quillon.png"
install -m 644 "$top/release/README.txt" "$payload/README.txt"
# The translations, locale/<code>/LC_MESSAGES/quillon.mo, which both programs
# look for beside themselves.
cp -R "$catalogues" "$payload/locale"
mapfile -t pipeline_names < <(cd "$pipeline" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
[ ${#pipeline_names[@]} -gt 0 ] || die "the pipeline input $pipeline is empty"
for name in "${pipeline_names[@]}"; do
  [ -e "$payload/$name" ] && die "the pipeline input's $name clashes with a program file"
  cp -a "$pipeline/$name" "$payload/$name"
done

# THIRD_PARTY.txt: every licence of what is inside, from the fetched sources and
# Debian's copyright files (which cover the pieces each source bundles).
deps=$top/.cache/deps
third_party=$payload/THIRD_PARTY.txt
# licence TITLE FILE: appends FILE under a heading; a missing licence stops the release.
licence() {
  [ -s "$2" ] || die "the licence of $1 is missing ($2)"
  printf '\n==============================================================================\n%s\n==============================================================================\n\n' "$1" >> "$third_party"
  cat "$2" >> "$third_party"
}
# debian_copyright SOURCE: Debian's copyright file of a fetched source package.
debian_copyright() {
  local tarball
  tarball=$(ls -t "$deps/downloads/$1"_*.debian.tar.* 2>/dev/null | head -n 1)
  [ -n "$tarball" ] || die "Debian's copyright file of $1 is missing (no $1 .debian.tar in $deps/downloads)"
  tar -xOf "$tarball" debian/copyright > "$work/$1.copyright" || die "no debian/copyright in $tarball"
  printf '%s' "$work/$1.copyright"
}
printf 'Quillon %s includes the following third-party software and fonts.\n' "$version" > "$third_party"
licence "raylib (window, drawing)" "$deps/src/raylib/LICENSE"
licence "raylib and the pieces it bundles, as Debian lists them" "$(debian_copyright raylib)"
licence "GLFW (window system)" "$deps/src/glfw/LICENSE.md"
licence "GLFW and the pieces it bundles, as Debian lists them" "$(debian_copyright glfw3)"
licence "Dear ImGui (user interface)" "$deps/src/imgui/LICENSE.txt"
licence "Dear ImGui and stb, as Debian lists them" "$(debian_copyright imgui)"
licence "libchdr (CHD disc images)" "$deps/src/libchdr/LICENSE.txt"
licence "libchdr with its LZMA decoder and miniz (zlib), as Debian lists them" "$(debian_copyright libchdr)"
licence "Zstandard (zstd decoder)" /usr/share/doc/libzstd1/copyright
if grep -q sodium_init "$launcher"; then
  licence "libsodium (release signatures)" /usr/share/doc/libsodium23/copyright
fi
licence "Roboto (font)" /usr/share/doc/fonts-roboto-unhinted/copyright
licence "Open Sans (font)" /usr/share/doc/fonts-open-sans/copyright
licence "Font Awesome Free 6.1.1 (icon font)" "$deps/fonts/fontawesome-LICENSE.txt"

# The names the installer links into the launcher folder; the pipeline's get the
# install time as their modification time.
(cd "$payload" && printf '%s\n' QuillonLauncher qln_setup lib locale version.txt quillon.png \
   README.txt THIRD_PARTY.txt "${pipeline_names[@]}") > "$payload/program-files.txt"
printf '%s\n' "${pipeline_names[@]}" > "$payload/pipeline-files.txt"
install -m 755 "$top/release/install.sh" "$payload/install.sh"

# ---------------------------------------------------------------------------
# Goals: our own part's size, the newest C library version asked for
# ---------------------------------------------------------------------------
own_size=$(stat -c %s "$payload/QuillonLauncher" "$payload/qln_setup" "$payload/quillon.png" \
  "$payload/version.txt" "$payload/README.txt" "$payload/THIRD_PARTY.txt" | awk '{ s += $1 } END { print s }')
own_size=$((own_size + $(find "$payload/locale" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')))
for lib in "$payload"/lib/*; do
  [ "$(basename "$lib")" = $online_services_library ] || own_size=$((own_size + $(stat -c %s "$lib")))
done
newest_glibc=$(for f in "$payload/QuillonLauncher" "$payload/qln_setup" "$payload"/lib/*; do
    if is_elf "$f"; then objdump -T "$f" | grep -o 'GLIBC_[0-9.]*'; fi
  done | sed 's/GLIBC_//' | sort -V | tail -n 1)

# ---------------------------------------------------------------------------
# The installer, its signature, the release description
# ---------------------------------------------------------------------------
run_name=Quillon-$version-linux-x86_64.run
# The archive's own start code, changed in two places: options it does not know
# go on to the installer (--no-start), and --target tells the installer that the
# archive was unpacked into the folder it should install into.
header=$work/makeself-header.sh
sed -e '/echo Unrecognized flag/{N;N;s/.*/\tbreak/}' \
    -e 's/^\(\s*targetdir="\\${2:-\.}"\)$/\1\n\tQUILLON_TARGET_GIVEN=1; export QUILLON_TARGET_GIVEN/' \
    /usr/share/makeself/makeself-header.sh > "$header"
[ "$(grep -c 'QUILLON_TARGET_GIVEN=1' "$header")" = 1 ] && ! grep -q 'Unrecognized flag' "$header" ||
  die "this makeself's header is not the one we know how to adapt (makeself 2.4)"
cat > "$work/help.txt" <<EOF
Quillon $version for Linux (x86_64): installs into \${XDG_DATA_HOME:-~/.local/share}/Quillon
and starts it; an existing Quillon folder is updated in place, your files kept.
  --target FOLDER   install into FOLDER instead
  --no-start        install without starting Quillon
The options below are those of the self-extracting archive.
EOF
rm -f "$out/$run_name" "$out/$run_name.minisig"
makeself --nox11 --gzip --quiet --tar-quietly --header "$header" --help-header "$work/help.txt" \
  "$work/archive" "$out/$run_name" "Quillon $version" "./$payload_name/install.sh" >/dev/null ||
  die "makeself failed"

minisign -S -s "$key" -m "$out/$run_name" -x "$out/$run_name.minisig" >/dev/null ||
  die "minisign could not sign with $key"
minisign -V -q -p "$pubkey" -m "$out/$run_name" -x "$out/$run_name.minisig" >/dev/null 2>&1 ||
  die "the signature does not verify with $pubkey: the secret key $key is not its pair"

asset() {  # asset FILE: one entry of release.json's assets
  local size digest
  size=$(stat -c %s "$1")
  digest=$(sha256sum "$1" | cut -d' ' -f1)
  printf '    {"name": "%s", "size": %s, "digest": "sha256:%s", "browser_download_url": "%s/%s"}' \
    "$(basename "$1")" "$size" "$digest" "$base_url" "$(basename "$1")"
}
{
  printf '{\n  "tag_name": "v%s",\n  "name": "Quillon %s",\n  "assets": [\n' "$version" "$version"
  asset "$out/$run_name"; printf ',\n'
  asset "$out/$run_name.minisig"; printf '\n  ]\n}\n'
} > "$out/release.json"

mib() { awk -v b="$1" 'BEGIN { printf "%.2f MiB", b / 1048576 }'; }
say "installer: $out/$run_name ($(mib "$(stat -c %s "$out/$run_name")"))"
say "our own part: $(mib "$own_size") (goal: at most $(mib $own_size_goal))"
say "newest C library version needed: GLIBC_$newest_glibc (goal: GLIBC_$glibc_goal or older)"
if [ ${#standins[@]} -gt 0 ]; then
  say "stand-ins packaged: $(printf '%s; ' "${standins[@]}" | sed 's/; $//')"
else
  say "stand-ins packaged: none"
fi
[ "$own_size" -le $own_size_goal ] ||
  die "our own part is $(mib "$own_size"), over the goal of $(mib $own_size_goal)"
[ "$(printf '%s\n%s\n' "$newest_glibc" "$glibc_goal" | sort -V | tail -n 1)" = "$glibc_goal" ] ||
  die "the programs need GLIBC_$newest_glibc, newer than the goal GLIBC_$glibc_goal"
say "release $version ready in $out"
