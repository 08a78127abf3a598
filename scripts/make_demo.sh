#!/usr/bin/env bash
# Prepares the demo launcher folder <build>/demo: the launcher and its lib/
# folder, qln_setup, a stand-in build script and game, a stand-in disc image
# "Hearthmoor (demo disc).iso", two sample mods and the mods folder's README.txt.
# It works out of the box: the launcher's "Set up from disc..." runs qln_setup on
# the disc image into extracted/, then the launcher builds the game and plays it.
#
# The disc image is an ISO 9660 image made with genisoimage, holding the stand-in
# game executable SLES_246.80 (scripts/make_standin_elf.sh, which a default
# qln_setup build accepts), a SYSTEM.CNF and a few small files in folders, so a
# copy shows several files. Files and volume carry one fixed date, so every run
# makes the same bytes.
#
# Running it again refreshes the programs and scripts but keeps what the player
# did: launcher.ini, the extracted/ folder an earlier setup made, the built
# stand-in game, the mods' settings. The disc image is made only when missing.
#
# Usage: scripts/make_demo.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
demo=$build/demo
disc_image="$demo/Hearthmoor (demo disc).iso"

for f in "$build/bin/QuillonLauncher" "$build/bin/qln_setup" "$build/tools/qln_standin_game"; do
  [ -x "$f" ] || { echo "make_demo: $f is missing; run make build first" >&2; exit 1; }
done

mkdir -p "$demo/lib" "$demo/mods" "$demo/.standin"
install -m 755 "$build/bin/QuillonLauncher" "$demo/QuillonLauncher"
if [ -d "$build/bin/lib" ]; then cp -a "$build/bin/lib/." "$demo/lib/"; fi
install -m 755 "$build/bin/qln_setup" "$demo/qln_setup"
install -m 755 "$top/scripts/demo/build_game.sh" "$demo/build_game.sh"
install -m 755 "$build/tools/qln_standin_game" "$demo/.standin/ps2EntryRunner"
# The example the Co-op page points to; a real eos.ini is the player's own.
install -m 644 "$top/launcher/coop/eos.ini.example" "$demo/eos.ini.example"

# make_disc_image: writes the stand-in disc image. The tree and the image are
# made in a private folder inside the demo folder and the image renamed into
# place, so an interrupted run leaves no half image under the real name.
disc_work=
trap '[ -z "$disc_work" ] || rm -rf "$disc_work"' EXIT
make_disc_image() {
  command -v genisoimage > /dev/null ||
    { echo "make_demo: genisoimage is missing; run make deps (scripts/fetch_deps.sh installs it)" >&2; exit 1; }
  disc_work=$(mktemp -d "$demo/.disc-image.XXXXXX")
  local work=$disc_work tree=$disc_work/tree
  mkdir -p "$tree/DATA/SOUND"
  bash "$top/scripts/make_standin_elf.sh" "$tree/SLES_246.80"
  printf 'BOOT2 = cdrom0:\\SLES_246.80;1\r\nVER = 1.00\r\nVMODE = PAL\r\n' > "$tree/SYSTEM.CNF"
  printf 'Hearthmoor demo disc: stand-in data, no game content.\n' > "$tree/DATA/README.TXT"
  head -c 65536 /dev/zero | tr '\0' 'M' > "$tree/DATA/MAP.BIN"
  head -c 24576 /dev/zero | tr '\0' 'S' > "$tree/DATA/SOUND/BELLS.VAG"
  find "$tree" -exec touch -h -d '2004-11-05 12:00:00 UTC' {} +
  TZ=UTC genisoimage -quiet -V HEARTHMOOR -sysid PLAYSTATION -o "$work/disc.iso" "$tree"
  # genisoimage stamps the volume with the time it runs; the files' date in its
  # place makes every image the same bytes. The volume descriptor (sector 16)
  # holds the creation, modification and effective dates at its bytes 813, 830
  # and 864, each 16 digits and a time zone byte.
  local at
  for at in 813 830 864; do
    printf '2004110512000000\0' | dd of="$work/disc.iso" bs=1 seek=$((16 * 2048 + at)) conv=notrunc status=none
  done
  chmod 644 "$work/disc.iso"
  mv "$work/disc.iso" "$disc_image"
}
[ -f "$disc_image" ] || make_disc_image

# sample_mod NAME KEY=VALUE... : a mod folder with a mod.ini (written once) and a
# few replacement files.
sample_mod() {
  local dir=$demo/mods/$1; shift
  mkdir -p "$dir/files/DATA" "$dir/textures"
  if [ ! -f "$dir/mod.ini" ]; then
    printf '%s\n' "; sample mod of the Quillon demo folder" "$@" > "$dir/mod.ini"
  fi
}
sample_mod "Brighter Lanterns" \
  "name = Brighter Lanterns" "version = 1.2" "author = Quillon demo" \
  "description = Warmer, brighter lantern light in the town at night." \
  "enabled = true" "priority = 10"
printf 'lantern colour table\n' > "$demo/mods/Brighter Lanterns/files/DATA/LANTERN.BIN"
printf 'glow\n' > "$demo/mods/Brighter Lanterns/textures/lantern_glow.png"
printf 'halo\n' > "$demo/mods/Brighter Lanterns/textures/lantern_halo.png"

sample_mod "Swift Travel" \
  "name = Swift Travel" "version = 0.9" "author = Quillon demo" \
  "description = Shorter walking times between the map's waypoints." \
  "enabled = false" "priority = 0"
printf 'waypoint table\n' > "$demo/mods/Swift Travel/files/DATA/WAYPOINT.BIN"

# The mods folder's guide for mod authors (the launcher carries the same text
# and writes it when a player opens an empty mods folder).
install -m 644 "$top/launcher/assets/mods_README.txt" "$demo/mods/README.txt"

echo "Demo launcher folder ready: $demo"
