// The on-screen keyboard without a window: its layouts, the d-pad's moves,
// what keys and pad buttons do to a name and to a join code, and paste.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "page_logic/onscreen_keyboard.h"

using namespace launcher;

namespace {

// Presses the key of `kb`'s layout labelled `label` (as drawn without Shift).
KeyboardEvent press(OnscreenKeyboard& kb, const std::string& label) {
  // Keys are searched row by row in layout order and the first exact label match is pressed, so a
  // label drawn on two keys would always reach the earlier one.
  for (const KeyboardRow& row : keyboardRows(kb.layout)) {
    for (const KeyboardKey& key : row) {
      if (label == key.label) return pressKey(kb, key);
    }
  }
  // A missing label fails the test but still returns None, so the caller's own checks run; in
  // cases that expect None, this failure is what catches the typo.
  ADD_FAILURE() << "no key " << label;
  return KeyboardEvent::None;
}

// Pad buttons written as letters: U D L R d-pad, A B X, S Start, [ ] shoulders.
KeyboardEvent pad(OnscreenKeyboard& kb, const std::string& buttons) {
  // Only the event of the last button is returned and earlier ones are dropped, so each case puts
  // the button whose event it checks at the end.
  KeyboardEvent last = KeyboardEvent::None;
  for (char b : buttons) {
    // An unknown letter records a failure and still sends A, since the switch leaves this default
    // in place.
    KeyboardButton button = KeyboardButton::A;
    switch (b) {
      case 'U': button = KeyboardButton::Up; break;
      case 'D': button = KeyboardButton::Down; break;
      case 'L': button = KeyboardButton::Left; break;
      case 'R': button = KeyboardButton::Right; break;
      case 'A': button = KeyboardButton::A; break;
      case 'B': button = KeyboardButton::B; break;
      case 'X': button = KeyboardButton::X; break;
      case 'S': button = KeyboardButton::Start; break;
      case '[': button = KeyboardButton::LeftShoulder; break;
      case ']': button = KeyboardButton::RightShoulder; break;
      default: ADD_FAILURE() << "no button " << b; break;
    }
    last = handleKeyboardButton(kb, button);
  }
  return last;
}

// ---------------------------------------------------------------------------
// Layouts

TEST(KeyboardLayouts, RowsFillTheGridAndTheCodeLayoutTypesItsAlphabet) {
  // keyColumn at index rows[r].size() gives the column just after a row's last key, so each row
  // must end exactly at kKeyboardColumns, with wide keys counted by their width.
  for (KeyboardLayout layout : {KeyboardLayout::Text, KeyboardLayout::JoinCode}) {
    const auto& rows = keyboardRows(layout);
    for (size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)) + " row " + std::to_string(r));
      EXPECT_EQ(keyColumn(rows[r], rows[r].size()), kKeyboardColumns);
    }
  }
  // A set collapses duplicates, so this proves every one of the 36 characters can be typed and
  // nothing else can, not that each appears only once.
  std::set<std::string> typed;
  for (const KeyboardRow& row : keyboardRows(KeyboardLayout::JoinCode)) {
    for (const KeyboardKey& key : row) {
      if (key.action == KeyAction::Type) typed.insert(key.label);
    }
  }
  std::set<std::string> alphabet;
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) alphabet.insert(std::string(1, c));
  EXPECT_EQ(typed, alphabet);
}

// ---------------------------------------------------------------------------
// Moving between keys

TEST(KeyboardFocus, DpadMovesWrapAndKeepTheColumn) {
  struct Case {
    const char* name;
    KeyboardLayout layout;
    const char* moves;
    const char* focused;
  };
  // Each move string is traced from the key a fresh keyboard opens on; for example "RRRRRDDDU"
  // goes right five from q, down three onto the wide keys, and back up onto n, which is the column
  // it left.
  const Case kCases[] = {
      {"a name opens on the letters", KeyboardLayout::Text, "", "q"},
      {"left wraps within the row", KeyboardLayout::Text, "L", "p"},
      {"up reaches the digits", KeyboardLayout::Text, "U", "1"},
      {"up from the top wraps to the last row", KeyboardLayout::Text, "UU", "Paste"},
      {"down from the last row wraps to the top", KeyboardLayout::Text, "UUD", "1"},
      {"down to the wide keys", KeyboardLayout::Text, "DDD", "Shift"},
      {"right over a wide key", KeyboardLayout::Text, "DDDR", "Space"},
      {"right at the row's end wraps", KeyboardLayout::Text, "DDDL", "Delete"},
      {"up from a wide key returns to the column", KeyboardLayout::Text, "RRRRRDDDU", "n"},
      {"down into Done from the right", KeyboardLayout::Text, "LDDDD", "Done"},
      {"a code opens on its digits", KeyboardLayout::JoinCode, "", "0"},
      {"the code's short letter row", KeyboardLayout::JoinCode, "DDD", "U"},
      {"the code's keys after its letters", KeyboardLayout::JoinCode, "DDDLL", ">"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh keyboard with empty text each time, so no focus carries over from the case before.
    OnscreenKeyboard kb = openKeyboard(c.layout, "");
    pad(kb, c.moves);
    EXPECT_STREQ(focusedKey(kb).label, c.focused);
  }
}

// ---------------------------------------------------------------------------
// Editing a name

TEST(KeyboardName, KeysEditAtTheCursorByWholeCharacters) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<std::string> keys;
    std::string text;
    int cursor;
  };
  // Exactly kNameMaxBytes ASCII bytes, the limit itself, so even Space is refused and the cursor
  // stays at the end.
  const std::string full(kNameMaxBytes, 'x');
  // The cursor counts bytes but moves by whole UTF-8 characters: "Zo\xC3\xAB" is 4 bytes, and one
  // "<" from 4 lands on 2, in front of the two-byte character; "x" inserted there leaves the
  // cursor at 3.
  const Case kCases[] = {
      {"letters and digits", "", {"z", "o", "e", "1"}, "zoe1", 4},
      {"Shift upper-cases the next letter only", "", {"Shift", "a", "b"}, "Ab", 2},
      {"Shift pressed twice is off", "", {"Shift", "Shift", "a"}, "a", 1},
      {"Space and symbols", "Jo", {"Space", "-", "_", ".", "'"}, "Jo -_.'", 7},
      {"Delete takes a whole character", "Zo\xC3\xAB", {"Delete"}, "Zo", 2},
      {"Delete at the start does nothing", "Zo", {"<", "<", "<", "Delete"}, "Zo", 0},
      {"the cursor steps over a whole character", "Zo\xC3\xAB", {"<", "x"}, "Zox\xC3\xAB", 3},
      {"right stops at the end", "Zo\xC3\xAB", {"<", ">", ">", ">"}, "Zo\xC3\xAB", 4},
      {"typing at the limit is refused", full, {"a", "Space"}, full, static_cast<int>(kNameMaxBytes)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OnscreenKeyboard kb = openKeyboard(KeyboardLayout::Text, c.start);
    // Editing keys report no event here; only the Paste case below expects one.
    for (const std::string& key : c.keys) EXPECT_EQ(press(kb, key), KeyboardEvent::None);
    EXPECT_EQ(kb.text, c.text);
    EXPECT_EQ(kb.cursor, c.cursor);
  }
}

TEST(KeyboardName, PasteTakesOneLineAndKeepsTheLimit) {
  struct Case {
    const char* name;
    std::string start;
    const char* clipboard;
    std::string text;
  };
  // One byte is left free: "abc" is cut to "a", and the two-byte "\xC3\xAB" cannot fit whole, so
  // nothing is added.
  const std::string nearlyFull(kNameMaxBytes - 1, 'x');
  const Case kCases[] = {
      {"at the cursor's end", "Ann", " Lee", "Ann Lee"},
      {"the first line, a tab as a space", "", "\nAnn\tLee\r\nsecond line", "Ann Lee"},
      {"control characters dropped", "", "A\x01n\x7Fn", "Ann"},
      {"cut to the limit", nearlyFull, "abc", nearlyFull + "a"},
      {"a character that does not fit whole is left out", nearlyFull, "\xC3\xAB", nearlyFull},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OnscreenKeyboard kb = openKeyboard(KeyboardLayout::Text, c.start);
    // Paste only asks for the clipboard. The text changes when pasteIntoKeyboard is called, and
    // the cursor ends after the pasted text in every case.
    EXPECT_EQ(press(kb, "Paste"), KeyboardEvent::WantsPaste);
    pasteIntoKeyboard(kb, c.clipboard);
    EXPECT_EQ(kb.text, c.text);
    EXPECT_EQ(kb.cursor, static_cast<int>(c.text.size()));
  }
}

TEST(KeyboardName, OpeningCutsAnOverlongNameOnACharacterBoundary) {
  // This is one byte over the limit, and a cut at the limit would split the last character, so the
  // whole character is dropped and kNameMaxBytes - 1 bytes remain.
  const std::string name = std::string(kNameMaxBytes - 1, 'x') + "\xC3\xAB";
  const OnscreenKeyboard kb = openKeyboard(KeyboardLayout::Text, name);
  EXPECT_EQ(kb.text, std::string(kNameMaxBytes - 1, 'x'));
  EXPECT_EQ(kb.cursor, static_cast<int>(kNameMaxBytes - 1));
}

// ---------------------------------------------------------------------------
// The pad's buttons

TEST(KeyboardPad, ButtonsTypeDeleteMoveAndClose) {
  struct Case {
    const char* name;
    const char* start;
    const char* buttons;
    const char* text;
    int cursor;
    KeyboardEvent last;
  };
  // For "[[A]]A" on "Ann", the cursor goes 3, then 2, then 1. A types the focused q, giving "Aqnn"
  // with the cursor at 2. Two right shoulders bring it to the end at 4, and the final A types q
  // again: "Aqnnq", cursor 5.
  const Case kCases[] = {
      {"A types the focused key", "", "ARA", "qw", 2, KeyboardEvent::None},
      {"B deletes", "Ann", "B", "An", 2, KeyboardEvent::None},
      {"X is Space", "Ann", "X", "Ann ", 4, KeyboardEvent::None},
      {"the shoulders move the cursor", "Ann", "[[A]]A", "Aqnnq", 5, KeyboardEvent::None},
      {"Start is Done", "Ann", "S", "Ann", 3, KeyboardEvent::Done},
      {"A on Done", "Ann", "LDDDDA", "Ann", 3, KeyboardEvent::Done},
      {"A on Cancel", "Ann", "RRRRDDDDA", "Ann", 3, KeyboardEvent::Cancelled},
      {"A on Paste asks for the clipboard", "Ann", "UUA", "Ann", 3, KeyboardEvent::WantsPaste},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OnscreenKeyboard kb = openKeyboard(KeyboardLayout::Text, c.start);
    EXPECT_EQ(pad(kb, c.buttons), c.last);
    EXPECT_EQ(kb.text, c.text);
    EXPECT_EQ(kb.cursor, c.cursor);
  }
}

// ---------------------------------------------------------------------------
// A join code

TEST(KeyboardJoinCode, KeepsTheCodesFormWhileTyped) {
  struct Case {
    const char* name;
    const char* start;
    std::vector<std::string> keys;
    const char* text;
    int cursor;
  };
  // The dash is added as soon as the fourth character is typed, and the cursor lands past it:
  // "ABC1-" with cursor 5.
  const Case kCases[] = {
      {"a dash after the fourth", "", {"A", "B", "C", "1"}, "ABC1-", 5},
      {"the whole code", "", {"A", "B", "C", "D", "E", "F", "G", "H"}, "ABCD-EFGH", 9},
      {"Delete after the dash drops it", "ABCD-E", {"Delete"}, "ABCD", 4},
      // The cursor steps over the dash after it, as in the typed field.
      {"typing inside the code moves the dash", "ABCD-EFG", {"<", "<", "<", "<", "<", "Z"}, "ABCZ-DEFG", 5},
  };
  // Here the case for typing inside the code goes 8 to 3 in five plain left steps. Z goes in at 3,
  // the code is reformatted to "ABCZ-DEFG", and the cursor, now at 4 after Z, steps past the dash
  // to 5.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OnscreenKeyboard kb = openKeyboard(KeyboardLayout::JoinCode, c.start);
    // The events these keys return are not checked here, only the text and cursor they leave.
    for (const std::string& key : c.keys) press(kb, key);
    EXPECT_EQ(kb.text, c.text);
    EXPECT_EQ(kb.cursor, c.cursor);
  }
}

TEST(KeyboardJoinCode, SpaceIsRefusedAndPasteFormatsTheCode) {
  OnscreenKeyboard kb = openKeyboard(KeyboardLayout::JoinCode, "AB");
  // X is Space on the pad, and the code layout refuses it, so "AB" is unchanged.
  pad(kb, "X");
  EXPECT_EQ(kb.text, "AB");

  // Paste replaces the field, as the page's own Paste button does.
  pasteIntoKeyboard(kb, " abcd efgh\n");
  // Spaces and the line break are dropped, letters are upper-cased and the dash is inserted, so "
  // abcd efgh\n" becomes the full nine-character code with the cursor at its end.
  EXPECT_EQ(kb.text, "ABCD-EFGH");
  EXPECT_EQ(kb.cursor, 9);
}

}  // namespace
