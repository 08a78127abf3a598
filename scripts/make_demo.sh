#!/usr/bin/env bash
# Prepares the demo launcher folder <build>/demo: the launcher and its lib/
# folder, a stand-in build script and game, a stand-in disc executable in
# extracted/, two sample mods and the mods folder's README.txt. The launcher's
# main job works on it out of the box: build the game, then play it.
#
# Running it again refreshes the programs and scripts but keeps what the player
# changed: launcher.ini, the built stand-in game, the mods' settings.
#
# Usage: scripts/make_demo.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
demo=$build/demo

for f in "$build/bin/QuillonLauncher" "$build/tools/qln_standin_game"; do
  [ -x "$f" ] || { echo "make_demo: $f is missing; run make build first" >&2; exit 1; }
done

mkdir -p "$demo/lib" "$demo/extracted" "$demo/mods" "$demo/.standin"
install -m 755 "$build/bin/QuillonLauncher" "$demo/QuillonLauncher"
if [ -d "$build/bin/lib" ]; then cp -a "$build/bin/lib/." "$demo/lib/"; fi
install -m 755 "$top/scripts/demo/build_game.sh" "$demo/build_game.sh"
install -m 755 "$build/tools/qln_standin_game" "$demo/.standin/ps2EntryRunner"
if [ -x "$build/bin/qln_setup" ]; then install -m 755 "$build/bin/qln_setup" "$demo/qln_setup"; fi
# The example the Co-op page points to; a real eos.ini is the player's own.
install -m 644 "$top/launcher/coop/eos.ini.example" "$demo/eos.ini.example"
[ -f "$demo/extracted/SLES_246.80" ] || bash "$top/scripts/make_standin_elf.sh" "$demo/extracted/SLES_246.80"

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
