#!/usr/bin/env bash
# The translations' template and catalogues. The template po/quillon.pot is what
# xgettext finds in the sources of both programs (the texts marked with tr, trc,
# trf, trn and N_); each language's catalogue po/<code>.po is merged with it, so a
# new English text reaches the translators as an empty entry and a changed one as
# a fuzzy entry.
#
#   scripts/update_translations.sh            the template, then every catalogue
#   scripts/update_translations.sh --pot FILE only the template, written to FILE
#                                             (the check that the committed one is current)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
languages=(fr de es it)

pot_out=$top/po/quillon.pot
only_template=0
if [ "${1:-}" = --pot ]; then
  [ -n "${2:-}" ] || { echo "usage: $0 [--pot FILE]" >&2; exit 2; }
  pot_out=$2
  only_template=1
fi

# The sources of both programs, in one fixed order so the template only changes
# when a text does.
cd "$top"
mapfile -t sources < <(find base setup launcher -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 --add-comments=TRANSLATORS: \
  --keyword --keyword=tr --keyword=trc:1c,2 --keyword=trf --keyword=trn:1,2 --keyword=N_ \
  --flag=trf:1:c-format --flag=trn:1:c-format --flag=trn:2:c-format \
  --package-name=Quillon --msgid-bugs-address=https://github.com/Harrowgate/Quillon/issues \
  --copyright-holder="the Quillon developers" \
  --force-po --output="$pot_out" "${sources[@]}"
# The template's own header names no character set; the sources are UTF-8.
sed -i 's/charset=CHARSET/charset=UTF-8/' "$pot_out"
[ $only_template = 1 ] && exit 0

for code in "${languages[@]}"; do
  po=$top/po/$code.po
  if [ -f "$po" ]; then
    msgmerge --quiet --update --backup=none "$po" "$pot_out"
  else
    msginit --no-translator --locale="$code" --input="$pot_out" --output-file="$po"
    # msginit picks the language's old 8-bit set when every text is ASCII.
    sed -i 's/charset=[A-Za-z0-9-]*\\n/charset=UTF-8\\n/' "$po"
  fi
done
echo "template: $pot_out; catalogues: ${languages[*]/#/po/}"
