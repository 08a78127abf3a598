#!/usr/bin/env bash
# The translations' checks, one mode per test:
#   template ROOT        the committed po/quillon.pot holds exactly the texts the
#                        sources mark now (a new or changed text is not forgotten)
#   complete ROOT        every catalogue translates every text, none fuzzy
#   formats ROOT FIXTURE every catalogue passes msgfmt --check (each translation's
#                        printf directives, positional ones too, match the English),
#                        and the check refuses the broken fixtures
set -u
mode=$1
root=$2
fail() { echo "FAIL: $*"; exit 1; }
languages=(fr de es it)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The entries of a catalogue, one line each ("ctxt|id|plural", continued
# strings joined), sorted; the header is left out.
entries() {
  msgcat --no-wrap --no-location --sort-output "$1" | awk '
    function flush() { if (id != "" && id != "msgid \"\"") print ctxt "|" id "|" plural; ctxt = ""; id = ""; plural = "" }
    /^msgctxt /      { flush(); ctxt = $0; field = "ctxt"; next }
    /^msgid_plural / { plural = $0; field = "plural"; next }
    /^msgid /        { if (field != "ctxt") flush(); id = $0; field = "id"; next }
    /^"/             { if (field == "ctxt") ctxt = ctxt $0; else if (field == "id") id = id $0;
                       else if (field == "plural") plural = plural $0; next }
                     { field = "" }
    END              { flush() }' | sort
}

case $mode in
  template)
    "$root/scripts/update_translations.sh" --pot "$work/now.pot" || fail "xgettext could not read the sources"
    entries "$root/po/quillon.pot" > "$work/committed"
    entries "$work/now.pot" > "$work/now"
    if ! diff -u "$work/committed" "$work/now" > "$work/diff"; then
      cat "$work/diff"
      fail "po/quillon.pot is not what the sources mark now (+ new texts, - gone ones): run scripts/update_translations.sh"
    fi
    echo "the template holds the $(wc -l < "$work/now") texts the sources mark"
    ;;
  complete)
    status=0
    for code in "${languages[@]}"; do
      po=$root/po/$code.po
      [ -f "$po" ] || { echo "FAIL: $po is missing"; status=1; continue; }
      untranslated=$(msgattrib --untranslated --no-obsolete --no-wrap "$po" | grep -c '^msgid ' || true)
      fuzzy=$(msgattrib --only-fuzzy --no-obsolete --no-wrap "$po" | grep -c '^msgid ' || true)
      # msgattrib keeps the header entry beside any entry it prints.
      [ "$untranslated" -gt 0 ] && untranslated=$((untranslated - 1))
      [ "$fuzzy" -gt 0 ] && fuzzy=$((fuzzy - 1))
      if [ "$untranslated" -ne 0 ] || [ "$fuzzy" -ne 0 ]; then
        echo "FAIL: po/$code.po has $untranslated untranslated and $fuzzy fuzzy entries"
        status=1
      fi
      entries "$root/po/quillon.pot" > "$work/template"
      entries "$po" > "$work/$code"
      missing=$(comm -23 "$work/template" "$work/$code")
      if [ -n "$missing" ]; then
        echo "FAIL: po/$code.po lacks texts of the template (run scripts/update_translations.sh):"
        echo "$missing" | head -n 20
        status=1
      fi
    done
    exit $status
    ;;
  formats)
    fixture=$3
    for code in "${languages[@]}"; do
      msgfmt --check --output-file=/dev/null "$root/po/$code.po" 2> "$work/err" ||
        { cat "$work/err"; fail "po/$code.po fails msgfmt --check"; }
    done
    # The check itself: a good translation that moves its arguments passes, a
    # wrong directive and a repeated position do not.
    msgfmt --check --output-file=/dev/null "$fixture/fr.po" 2>/dev/null ||
      fail "msgfmt --check refuses a catalogue with positional arguments"
    for broken in broken_directive broken_position; do
      if msgfmt --check --output-file=/dev/null "$fixture/$broken.po" 2>/dev/null; then
        fail "msgfmt --check passes $broken.po"
      fi
    done
    echo "every catalogue's formats match the English ones"
    ;;
  *) fail "unknown mode $mode" ;;
esac
