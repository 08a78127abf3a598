#!/usr/bin/env bash
# The layer check: clean on the project itself, and it names an upward include
# planted in a small tree of its own.
set -u
check=$1
source_root=$2
fail() { echo "FAIL: $*"; exit 1; }

python3 "$check" --root "$source_root" || fail "the project has includes that run up a layer"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/base" "$tree/launcher/state" "$tree/launcher/settings" "$tree/launcher/coop"
out=$(python3 "$check" --root "$tree" 2>&1)
status=$?
[ $status = 2 ] || fail "exit $status for a tree without ARCHITECTURE.md, expected 2: $out"
# The order comes from the table of the tree's own ARCHITECTURE.md.
cat > "$tree/ARCHITECTURE.md" <<'TABLE'
| Layer | Folder | Library | What it holds |
|---|---|---|---|
| 0 | `base/` | `b` | shared |
| 1 | `launcher/state/` | `s` | records |
| 2 | `launcher/settings/` | `t` | settings |
| 3 | `launcher/coop/` | `c` | co-op |
TABLE
echo '#pragma once' > "$tree/base/text.h"
printf '#include "base/text.h"\n' > "$tree/launcher/state/record.h"
printf '#include "coop/eos_ini.h"\n' > "$tree/launcher/coop/eos_ini.h"
printf '#include "settings/settings.h"\n#include "state/record.h"\n#include <vector>\n#include "imgui.h"\n' \
  > "$tree/launcher/settings/settings.cpp"
echo '#pragma once' > "$tree/launcher/settings/settings.h"
python3 "$check" --root "$tree" > "$tree/clean.txt" 2>&1 || fail "a tree that only points down was refused: $(cat "$tree/clean.txt")"

printf '#include "coop/eos_ini.h"\n' >> "$tree/launcher/settings/settings.cpp"
out=$(python3 "$check" --root "$tree" 2>&1)
status=$?
[ $status = 1 ] || fail "exit $status for an upward include, expected 1"
grep -q 'launcher/settings/settings.cpp:5: includes "coop/eos_ini.h"' <<<"$out" || fail "the upward include is not named: $out"

printf '#include "coop/eos_ini.h"\n' > "$tree/launcher/state/record.h"
out=$(python3 "$check" --root "$tree" 2>&1)
[ "$(grep -c 'an include must point down' <<<"$out")" = 2 ] || fail "expected both upward includes: $out"

# Swapping two layers in the table turns the same includes around.
sed -i 's/| 2 | `launcher\/settings\/`/| 4 | `launcher\/settings\/`/' "$tree/ARCHITECTURE.md"
printf '#include "base/text.h"\n' > "$tree/launcher/state/record.h"
out=$(python3 "$check" --root "$tree" 2>&1)
[ $? = 0 ] || fail "settings above co-op in the table, yet its include of co-op was refused: $out"
