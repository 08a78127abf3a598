#!/usr/bin/env bash
# Installs the system packages the build needs (and, when asked, those the tests
# need), then fetches and builds the launcher's third-party code into a cache folder:
#   - GLFW 3.4, raylib, Dear ImGui, libchdr and libarchive from Debian's source packages, through the
#     ordinary apt client with a private sources list and state folder (the mirror
#     is the one this machine's apt already uses);
#   - the fonts: Roboto Medium and Open Sans from Debian packages, Font Awesome 6
#     Free Solid 6.1.1 from the npm registry.
# A second run finds everything in the cache and fetches nothing.
#
# Usage: scripts/fetch_deps.sh [--with-tests] [--packages-only] [cache folder]
#        scripts/fetch_deps.sh --tests-installed
#   --with-tests       also install the packages of the tests, the sanitizer and
#                      fuzzing runs and the benchmarks (`make test`, `make bench`)
#   --packages-only    install the packages and stop
#   --tests-installed  install and fetch nothing; succeed when the tests' packages
#                      are all installed (the Makefile builds the tests then)
set -euo pipefail

say() { printf '[deps] %s\n' "$*"; }
die() { printf '[deps] error: %s\n' "$*" >&2; exit 1; }

# ---------------------------------------------------------------------------
# What we fetch
# ---------------------------------------------------------------------------
# Building and running QuillonLauncher and qln_setup (npm, for the icon font, is
# checked apart below).
build_packages=(
  # compilers and build tools
  build-essential cmake pkg-config
  # the window: X11 and OpenGL headers for GLFW and raylib, Mesa for software GL
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libxext-dev
  libxkbcommon-dev libgl-dev libgl1-mesa-dri
  # fonts embedded in the launcher
  fonts-roboto-unhinted fonts-open-sans
  # fetching sources: apt-get source, .xz tarballs, HTTPS mirrors
  dpkg-dev xz-utils ca-certificates
  # qln_setup's CHD reader: libchdr (fetched below) decodes zstd hunks with the
  # static libzstd.a of this package, so qln_setup needs nothing more at run time
  libzstd-dev
  # the launcher's support file and mod archives: libarchive (fetched below) is built
  # static with these compressors' static libraries, so no libarchive.so is needed
  zlib1g-dev libbz2-dev liblzma-dev
  # the demo folder's stand-in disc image (scripts/make_demo.sh makes it with it)
  genisoimage
  # `make release`: the self-extracting installer and its signature (objcopy,
  # objdump and readelf, which split and check the programs, come with binutils)
  makeself minisign
  # the launcher checks an update's signature with libsodium, linked in from its libsodium.a
  libsodium-dev
  # the translations: msgfmt compiles the catalogues, xgettext and msgmerge
  # (scripts/update_translations.sh and its check) keep them in step with the sources
  gettext
)

# Only the tests, the sanitizer and fuzzing runs and the benchmarks need these.
# The launcher itself uses curl or wget (updates) and kdialog or zenity (dialogs)
# when the desktop has them, and works without.
test_packages=(
  # GoogleTest, which every test program links; GMock and Google Benchmark beside it
  libgtest-dev libgmock-dev libbenchmark-dev
  # the tests' own X servers, and XTest for the clicks of the window tests
  xvfb xauth libxtst-dev
  # the update tests: a local HTTP server in Python, fetched from with the real
  # curl and wget; ps reads the session of the setup they start
  curl wget python3 procps
  # the real zenity warning box under Xvfb
  zenity
  # the applications-menu entry: checked by desktop-file-validate, started by gio launch
  desktop-file-utils libglib2.0-bin
  # network namespaces for the LAN tests (ip netns, ip link)
  iproute2
  # disc images for qln_setup's tests, the fuzzing seeds and the copy benchmark
  # (chdman, from mame-tools, makes and extracts the CHD images)
  xorriso genisoimage libarchive-tools p7zip-full mame-tools
  # clang and libFuzzer for the fuzzing runs (make fuzz)
  clang libclang-rt-14-dev
  # /usr/bin/time for the benchmarks' wall time and peak memory
  time
  # the release tests' minimal Debian system, made as root from the mirror apt
  # already uses (the chroot, unshare and mount it runs in come with the base system)
  mmdebstrap
)

# The Debian source packages, the folder of the cache's src/ each is unpacked
# into, and the suites it is read from (the first suite that has it wins). These
# are the only suites the private sources list names. Debian 12, which the build
# runs on, has GLFW 3.3, Dear ImGui 1.86 and no raylib.
#   trixie: GLFW 3.4; the later suites have moved on to 3.5.
#   forky:  raylib 6.0 (trixie has no raylib) and Dear ImGui 1.92 (trixie has 1.90,
#           older than the launcher needs).
#   sid:    the same raylib and Dear ImGui while forky, the testing suite, goes
#           without one of them for a while.
#   libchdr (qln_setup's CHD reader) is in neither Debian 12 nor, at 0.3, trixie;
#           forky has 0.3.0 with its LZMA decoder and miniz (for zlib) bundled,
#           and the project builds it from these sources (setup/CMakeLists.txt).
#   libarchive (the launcher's support file; mod archives later): trixie's 3.7, built
#           below as a static library with only the compressors, no crypto or XML.
source_packages=(
  "glfw3   glfw    trixie"
  "raylib  raylib  forky sid"
  "imgui   imgui   forky sid"
  "libchdr libchdr forky sid"
  "libarchive libarchive trixie"
)

# ---------------------------------------------------------------------------
# Command line
# ---------------------------------------------------------------------------
with_tests=0
packages_only=0
tests_installed=0
while [ $# -gt 0 ]; do
  case $1 in
    --with-tests) with_tests=1 ;;
    --packages-only) packages_only=1 ;;
    --tests-installed) tests_installed=1 ;;
    -*) die "unknown option $1 (see the usage at the top of $0)" ;;
    *) break ;;
  esac
  shift
done

# ---------------------------------------------------------------------------
# System packages
# ---------------------------------------------------------------------------
# missing_packages NAME...: prints the names that are not installed, one a line.
missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}

missing_tests=()
if [ $tests_installed = 1 ] || [ $with_tests = 1 ]; then
  mapfile -t missing_tests < <(missing_packages "${test_packages[@]}")
fi
if [ $tests_installed = 1 ]; then
  if [ ${#missing_tests[@]} = 0 ]; then exit 0; else exit 1; fi
fi

top=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-$top/.cache/deps}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

mapfile -t missing < <(missing_packages "${build_packages[@]}")
# npm fetches the icon font; a machine may have it from Node.js's own packages,
# which conflict with Debian's npm package.
command -v npm >/dev/null || missing+=(npm)
# state NAME...: how a list of packages stands.
state() { if [ $# = 0 ]; then echo "all installed"; else echo "missing $*"; fi; }
say "build and run packages (${#build_packages[@]} and npm): $(state "${missing[@]}")"
if [ $with_tests = 1 ]; then
  say "test packages (${#test_packages[@]}): $(state "${missing_tests[@]}")"
  missing+=("${missing_tests[@]}")
else
  say "test packages: not wanted (--with-tests adds them)"
fi
if [ ${#missing[@]} -gt 0 ]; then
  say "installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || die "not root and no sudo: install ${missing[*]} by hand"
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ $packages_only = 1 ] && exit 0

# ---------------------------------------------------------------------------
# Debian source packages through a private apt configuration
# ---------------------------------------------------------------------------
aptdir=$cache/apt
mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$cache/downloads" "$cache/src"
apt_opts=(
  -o "Dir::Etc::SourceList=$aptdir/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$aptdir/lists"
  -o "Dir::Cache=$aptdir/cache"
  -o "APT::Get::List-Cleanup=0"
  -o "APT::Sandbox::User=root"
)

ensure_source_lists() {
  [ -s "$aptdir/sources.list" ] && [ -n "$(ls "$aptdir/lists" | grep Sources || true)" ] && return
  # The first archive URI of this machine's own apt configuration that serves the
  # main distribution (not the security archive).
  local uri
  uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
        awk '$1 !~ /security/ { print $1; exit }')
  [ -n "$uri" ] || die "no archive found in this machine's apt configuration"
  : > "$aptdir/sources.list"
  local suite
  for suite in "${suites[@]}"; do
    printf 'deb-src %s %s main\n' "$uri" "$suite" >> "$aptdir/sources.list"
  done
  say "reading the source indexes (${suites[*]})"
  apt-get "${apt_opts[@]}" update -qq
}

# fetch_source NAME DESTDIR SUITE...: the orig tarball of NAME from the first
# suite that has it, unpacked into DESTDIR (skipped when DESTDIR exists).
fetch_source() {
  local name=$1 dest=$2; shift 2
  if [ -f "$dest/.complete" ]; then return; fi
  ensure_source_lists
  local suite ok=0
  for suite in "$@"; do
    if (cd "$cache/downloads" && apt-get "${apt_opts[@]}" source --download-only -qq "$name/$suite" >/dev/null 2>&1); then
      ok=1; break
    fi
  done
  [ $ok = 1 ] || die "could not fetch the source of $name from: $*"
  local tarball
  # The newest orig tarball, not its detached signature (.asc) beside it.
  tarball=$(ls -t "$cache/downloads/${name}_"*.orig.tar.* | grep -v '\.asc$' | head -n 1)
  rm -rf "$dest" "$dest.tmp"
  mkdir -p "$dest.tmp"
  tar -xf "$tarball" -C "$dest.tmp" --strip-components=1
  basename "$tarball" > "$dest.tmp/.complete"
  mv "$dest.tmp" "$dest"
}

# Every suite of source_packages once, in the order they first appear there.
suites=()
for entry in "${source_packages[@]}"; do
  read -r _ _ entry_suites <<< "$entry"
  for suite in $entry_suites; do
    [[ " ${suites[*]} " == *" $suite "* ]] || suites+=("$suite")
  done
done
for entry in "${source_packages[@]}"; do
  read -r name folder entry_suites <<< "$entry"
  # shellcheck disable=SC2086 # the suites are words
  fetch_source "$name" "$cache/src/$folder" $entry_suites
done

# ---------------------------------------------------------------------------
# GLFW and raylib, built once into the cache's prefix
# ---------------------------------------------------------------------------
prefix=$cache/prefix
jobs=$(nproc 2>/dev/null || echo 2)

if [ ! -f "$prefix/.glfw-built" ]; then
  say "building GLFW"
  rm -rf "$cache/build/glfw"
  cmake -S "$cache/src/glfw" -B "$cache/build/glfw" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_WAYLAND=OFF -DGLFW_BUILD_X11=ON \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF >/dev/null
  cmake --build "$cache/build/glfw" -j "$jobs" >/dev/null
  cmake --install "$cache/build/glfw" >/dev/null
  touch "$prefix/.glfw-built"
fi

if [ ! -f "$prefix/.raylib-built" ]; then
  say "building raylib"
  rm -rf "$cache/build/raylib"
  cmake -S "$cache/src/raylib" -B "$cache/build/raylib" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF \
    -DUSE_EXTERNAL_GLFW=ON -DPLATFORM=Desktop -DBUILD_EXAMPLES=OFF \
    -DCUSTOMIZE_BUILD=OFF >/dev/null
  cmake --build "$cache/build/raylib" -j "$jobs" >/dev/null
  cmake --install "$cache/build/raylib" >/dev/null
  touch "$prefix/.raylib-built"
fi

# libarchive, static, with the readers and writers on (zip, 7z, tar and their
# compressions through the system's static zlib, bzip2, xz and zstd) and without
# the crypto, XML, ACL and extended-attribute libraries, which a desktop may lack.
# Its random bytes come from its own code, not from the C library's
# arc4random_buf, which glibc has only since 2.36: the launcher must start on
# systems with 2.35 (the second marker rebuilds a cache made before).
if [ ! -f "$prefix/.libarchive-built-2" ]; then
  say "building libarchive"
  rm -rf "$cache/build/libarchive"
  cmake -S "$cache/src/libarchive" -B "$cache/build/libarchive" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DBUILD_SHARED_LIBS=OFF -DENABLE_TEST=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF \
    -DENABLE_CAT=OFF -DENABLE_UNZIP=OFF -DENABLE_INSTALL=ON \
    -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON -DENABLE_ZSTD=ON \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=OFF \
    -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_PCRE2POSIX=OFF -DENABLE_CNG=OFF \
    -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_ICONV=OFF -DHAVE_ARC4RANDOM_BUF=0 >/dev/null
  cmake --build "$cache/build/libarchive" -j "$jobs" >/dev/null
  cmake --install "$cache/build/libarchive" >/dev/null
  touch "$prefix/.libarchive-built-2"
fi

# ---------------------------------------------------------------------------
# Fonts
# ---------------------------------------------------------------------------
fonts=$cache/fonts
mkdir -p "$fonts"
find_font() {  # find_font PACKAGE FILE
  dpkg -L "$1" 2>/dev/null | grep -m1 "/$2\$" || true
}
roboto=$(find_font fonts-roboto-unhinted Roboto-Medium.ttf)
opensans=$(find_font fonts-open-sans OpenSans-Regular.ttf)
[ -n "$roboto" ] || die "Roboto-Medium.ttf not found (package fonts-roboto-unhinted)"
[ -n "$opensans" ] || die "OpenSans-Regular.ttf not found (package fonts-open-sans)"
cp -f "$roboto" "$fonts/Roboto-Medium.ttf"
cp -f "$opensans" "$fonts/OpenSans-Regular.ttf"

if [ ! -f "$fonts/fa-solid-900.ttf" ]; then
  say "fetching @fortawesome/fontawesome-free@6.1.1"
  rm -rf "$cache/npm"
  mkdir -p "$cache/npm"
  tgz=$(cd "$cache/npm" && npm pack --silent @fortawesome/fontawesome-free@6.1.1 | tail -n 1)
  tar -xzf "$cache/npm/$tgz" -C "$cache/npm" package/webfonts/fa-solid-900.ttf package/LICENSE.txt
  cp "$cache/npm/package/webfonts/fa-solid-900.ttf" "$fonts/fa-solid-900.ttf"
  cp "$cache/npm/package/LICENSE.txt" "$fonts/fontawesome-LICENSE.txt"
fi

# ---------------------------------------------------------------------------
# What we use
# ---------------------------------------------------------------------------
glfw_version=$(sed -n 's/^project(GLFW VERSION \([0-9.]*\).*/\1/p' "$cache/src/glfw/CMakeLists.txt")
raylib_version=$(sed -n 's/^#define RAYLIB_VERSION  *"\(.*\)"/\1/p' "$cache/src/raylib/src/raylib.h")
imgui_version=$(sed -n 's/^#define IMGUI_VERSION  *"\(.*\)"/\1/p' "$cache/src/imgui/imgui.h")
chdr_version=$(sed -n 's/^project(chdr VERSION \([0-9.]*\).*/\1/p' "$cache/src/libchdr/CMakeLists.txt")
archive_version=$(sed -n 's/^#define[[:space:]]*ARCHIVE_VERSION_ONLY_STRING "\(.*\)"/\1/p' "$cache/src/libarchive/libarchive/archive.h")
{
  echo "GLFW $glfw_version ($(cat "$cache/src/glfw/.complete"))"
  echo "raylib $raylib_version ($(cat "$cache/src/raylib/.complete"))"
  echo "Dear ImGui $imgui_version ($(cat "$cache/src/imgui/.complete"))"
  echo "libchdr $chdr_version ($(cat "$cache/src/libchdr/.complete"))"
  echo "libarchive $archive_version ($(cat "$cache/src/libarchive/.complete"))"
  echo "Roboto Medium: $roboto"
  echo "Open Sans Regular: $opensans"
  echo "Font Awesome Free Solid 6.1.1 (npm)"
} | tee "$cache/versions.txt" | sed 's/^/[deps] /'
