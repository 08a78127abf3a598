#!/usr/bin/env bash
# The text check: it names exactly the unmarked texts of a small page written
# for it (the lines marked "// MISS"), and finds none in the project itself.
set -u
check=$1
source_root=$2
fixture=$(dirname "$0")/check_texts
fail() { echo "FAIL: $*"; exit 1; }

out=$(python3 "$check" --root "$fixture" . 2>/dev/null)
status=$?
[ $status = 1 ] || fail "exit $status on the page with unmarked texts, expected 1: $out"
expected=$(grep -n '// MISS' "$fixture/page_fixture.cpp" | cut -d: -f1 | sort -n | tr '\n' ' ')
reported=$(sed -n 's/^page_fixture\.cpp:\([0-9]*\):.*/\1/p' <<<"$out" | sort -nu | tr '\n' ' ')
[ "$expected" = "$reported" ] || fail "reported lines [$reported], expected [$expected]: $out"
grep -q 'page_fixture.cpp:13: unmarked text shown by Button(): "Install mod..."' <<<"$out" ||
  fail "the unmarked button is not named with its text: $out"
grep -q 'page_fixture.cpp:32: unmarked text given to statusText: "Nothing was chosen' <<<"$out" ||
  fail "the unmarked status is not named with its field: $out"

python3 "$check" --root "$fixture" no_such_folder > /dev/null 2>&1
[ $? = 2 ] || fail "a folder that does not exist was not refused"

python3 "$check" --root "$source_root" launcher setup || fail "texts a player reads are not marked for translation"
