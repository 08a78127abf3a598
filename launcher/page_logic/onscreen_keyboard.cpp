// The on-screen keyboard's layouts and edits. A name is edited as UTF-8 (a
// name read from launcher.ini may hold any character), so the cursor and
// Backspace step over whole characters; a join code goes through the same
// formatting as the typed field, so it keeps its "XXXX-XXXX" form.
#include "page_logic/onscreen_keyboard.h"

#include "base/translate.h"
#include "coop/join_code.h"

namespace launcher {

namespace {

// ---------------------------------------------------------------------------
// Layouts

KeyboardRow typeRow(const char* const* labels, int count) {
  // Only the label is set for each key; the other fields keep their defaults.
  KeyboardRow row;
  for (int i = 0; i < count; ++i) row.push_back({labels[i]});
  return row;
}

std::vector<KeyboardRow> makeTextRows() {
  static const char* const kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  static const char* const kTop[] = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
  static const char* const kMiddle[] = {"a", "s", "d", "f", "g", "h", "j", "k", "l", "-"};
  static const char* const kBottom[] = {"z", "x", "c", "v", "b", "n", "m", ".", "_", "'"};
  // Every row covers ten grid columns: four rows of ten typing keys, then spans 2+4+1+1+2 and
  // 3+3+4. Vertical moves keep the grid column, so equal widths let the focus line up across rows.
  std::vector<KeyboardRow> rows = {typeRow(kDigits, 10), typeRow(kTop, 10), typeRow(kMiddle, 10),
                                   typeRow(kBottom, 10)};
  // TRANSLATORS: keys of the on-screen keyboard.
  rows.push_back({{N_("Shift"), KeyAction::Shift, 2},
                  {N_("Space"), KeyAction::Space, 4},
                  {"<", KeyAction::CursorLeft, 1},
                  {">", KeyAction::CursorRight, 1},
                  {N_("Delete"), KeyAction::Backspace, 2}});
  rows.push_back(
      {{N_("Paste"), KeyAction::Paste, 3}, {N_("Cancel"), KeyAction::Cancel, 3}, {N_("Done"), KeyAction::Done, 4}});
  return rows;
}

// The join code's alphabet, 0-9 and A-Z, with no Shift and no Space.
std::vector<KeyboardRow> makeJoinCodeRows() {
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                         "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  // Pointer offsets split the 26 letters into rows of 10, 10 and 6. The last row's 6 letters plus
  // spans 1, 1 and 2 also make ten columns.
  std::vector<KeyboardRow> rows = {typeRow(kDigits, 10), typeRow(kLetters, 10), typeRow(kLetters + 10, 10)};
  KeyboardRow last = typeRow(kLetters + 20, 6);
  last.push_back({"<", KeyAction::CursorLeft, 1});
  last.push_back({">", KeyAction::CursorRight, 1});
  last.push_back({N_("Delete"), KeyAction::Backspace, 2});
  rows.push_back(last);
  rows.push_back(
      {{N_("Paste"), KeyAction::Paste, 3}, {N_("Cancel"), KeyAction::Cancel, 3}, {N_("Done"), KeyAction::Done, 4}});
  return rows;
}

// ---------------------------------------------------------------------------
// Text edits

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int previousBoundary(const std::string& text, int at) {
  // Steps back one byte, then over UTF-8 continuation bytes (10xxxxxx). For "aé" (61 C3 A9) and at
  // = 3: 2 is a continuation byte and 1 is not, so it returns 1.
  if (at <= 0) return 0;
  --at;
  while (at > 0 && isContinuation(text[static_cast<size_t>(at)])) --at;
  return at;
}

int nextBoundary(const std::string& text, int at) {
  const int size = static_cast<int>(text.size());
  // Mirror of previousBoundary: from 1 in "aé", byte 2 is a continuation byte, so it returns 3,
  // the end.
  if (at >= size) return size;
  ++at;
  while (at < size && isContinuation(text[static_cast<size_t>(at)])) ++at;
  return at;
}

// The bytes of `text` that fit in `room`, cut before a character that would
// not fit whole.
std::string cutToFit(const std::string& text, size_t room) {
  // text[end] is always readable here, because text is longer than room. "aé" with room 2 steps
  // back from the continuation byte at 2 and keeps just "a".
  if (text.size() <= room) return text;
  size_t end = room;
  while (end > 0 && isContinuation(text[end])) --end;
  return text.substr(0, end);
}

// The join code's form after an edit that changed its length.
void reformatJoinCode(OnscreenKeyboard& kb, int lengthBefore) {
  // The formatted text and cursor replace ours only when the edit reports a change.
  const JoinCodeEdit edit = editJoinCode(kb.text, kb.cursor, lengthBefore);
  if (!edit.changed) return;
  kb.text = edit.text;
  kb.cursor = edit.cursor;
}

void insertText(OnscreenKeyboard& kb, const std::string& piece) {
  // The length is taken before inserting, so the join-code reformat can tell how the edit changed
  // it.
  const int lengthBefore = static_cast<int>(kb.text.size());
  if (kb.layout == KeyboardLayout::JoinCode) {
    std::string accepted;
    // Each byte is filtered on its own; a byte that maps to 0 is dropped. The join-code path does
    // not apply maxBytes.
    for (char c : piece) {
      const unsigned filtered = filterJoinCodeChar(static_cast<unsigned char>(c));
      if (filtered != 0) accepted.push_back(static_cast<char>(filtered));
    }
    if (accepted.empty()) return;
    kb.text.insert(static_cast<size_t>(kb.cursor), accepted);
    kb.cursor += static_cast<int>(accepted.size());
    reformatJoinCode(kb, lengthBefore);
    return;
  }
  // When the text is already at or over maxBytes, room is 0 and nothing is inserted. Otherwise the
  // piece is cut at a character boundary, so the text stays valid UTF-8.
  const size_t room = kb.text.size() < kb.maxBytes ? kb.maxBytes - kb.text.size() : 0;
  const std::string fits = cutToFit(piece, room);
  kb.text.insert(static_cast<size_t>(kb.cursor), fits);
  kb.cursor += static_cast<int>(fits.size());
}

void deleteBeforeCursor(OnscreenKeyboard& kb) {
  // At the start of the text there is nothing to delete. Otherwise one whole UTF-8 character
  // before the cursor is erased.
  if (kb.cursor <= 0) return;
  const int lengthBefore = static_cast<int>(kb.text.size());
  const int from = previousBoundary(kb.text, kb.cursor);
  kb.text.erase(static_cast<size_t>(from), static_cast<size_t>(kb.cursor - from));
  kb.cursor = from;
  if (kb.layout == KeyboardLayout::JoinCode) reformatJoinCode(kb, lengthBefore);
}

std::string upperCased(const char* label) {
  std::string s = label;
  for (char& c : s) {
    // Only ASCII lowercase letters change, so multi-byte characters pass through untouched.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The first line of the clipboard, with tabs as spaces and other control
// characters dropped: a name is one line.
std::string oneLineOf(const std::string& clipboard) {
  std::string line;
  for (char c : clipboard) {
    // Leading blank lines are skipped, and the first line break after some text ends the line:
    // "\n\nBob\nAmy" gives "Bob".
    if (c == '\n' || c == '\r') {
      if (!line.empty()) break;
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t') line.push_back(' ');
    else if (u >= 0x20 && u != 0x7F) line.push_back(c);
  }
  return line;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layouts and focus

const std::vector<KeyboardRow>& keyboardRows(KeyboardLayout layout) {
  // Both layouts are built once, on the first call, so the returned references stay valid for the
  // program's life.
  static const std::vector<KeyboardRow> kText = makeTextRows();
  static const std::vector<KeyboardRow> kJoinCode = makeJoinCodeRows();
  return layout == KeyboardLayout::JoinCode ? kJoinCode : kText;
}

int keyColumn(const KeyboardRow& row, size_t index) {
  int column = 0;
  // The column is the sum of the spans of the keys before index. In the text layout's Shift row,
  // "<" (index 2) starts at column 2 + 4 = 6.
  for (size_t i = 0; i < index && i < row.size(); ++i) column += row[i].span;
  return column;
}

namespace {

// The index of the key of `row` that covers grid column `column`.
size_t keyAt(const KeyboardRow& row, int column) {
  // The inverse of keyColumn: in that row, column 7 falls past Shift (0-1), Space (2-5) and "<"
  // (6), so it returns index 3, ">". A column past the end gives the last key.
  int start = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    if (column < start + row[i].span) return i;
    start += row[i].span;
  }
  return row.empty() ? 0 : row.size() - 1;
}

}  // namespace

OnscreenKeyboard openKeyboard(KeyboardLayout layout, const std::string& text, size_t maxBytes) {
  OnscreenKeyboard kb;
  kb.layout = layout;
  kb.maxBytes = maxBytes;
  // Only a name is cut to maxBytes; a join code is kept whole. The cursor starts at the end.
  kb.text = layout == KeyboardLayout::Text ? cutToFit(text, maxBytes) : text;
  kb.cursor = static_cast<int>(kb.text.size());
  // A name starts on the first row of letters, a code on its digits.
  kb.row = layout == KeyboardLayout::Text ? 1 : 0;
  return kb;
}

const KeyboardKey& focusedKey(const OnscreenKeyboard& kb) {
  // The row index is not checked here; it relies on openKeyboard, focusKey and moveKeyboardFocus
  // keeping kb.row within the layout.
  const KeyboardRow& row = keyboardRows(kb.layout)[static_cast<size_t>(kb.row)];
  return row[keyAt(row, kb.column)];
}

std::string keyLabel(const OnscreenKeyboard& kb, const KeyboardKey& key) {
  // A key that types shows what it types; the others (Shift, Done...) name what they do, in the player's language.
  if (key.action != KeyAction::Type) return tr(key.label);
  // Shift only changes what typing keys show and type. The join-code letters are uppercase
  // already.
  return kb.shift ? upperCased(key.label) : std::string(key.label);
}

void focusKey(OnscreenKeyboard& kb, int row, size_t index) {
  const std::vector<KeyboardRow>& rows = keyboardRows(kb.layout);
  // An out-of-range row is ignored. An index past the row's end yields its total span, which keyAt
  // maps back to the last key.
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  kb.row = row;
  kb.column = keyColumn(rows[static_cast<size_t>(row)], index);
}

void moveKeyboardFocus(OnscreenKeyboard& kb, int dx, int dy) {
  const std::vector<KeyboardRow>& rows = keyboardRows(kb.layout);
  const int rowCount = static_cast<int>(rows.size());
  // The double modulo wraps negative moves: from row 0 going up in the six-row text layout, ((0 -
  // 1) % 6 + 6) % 6 = 5, the last row. The column is kept across the move.
  if (dy != 0) kb.row = ((kb.row + dy) % rowCount + rowCount) % rowCount;
  if (dx != 0) {
    const KeyboardRow& row = rows[static_cast<size_t>(kb.row)];
    const int count = static_cast<int>(row.size());
    // A horizontal move steps by key, not by column: from Space (index 1) going right lands on
    // index 2, "<", at column 6, and the move wraps at either end.
    const int index = static_cast<int>(keyAt(row, kb.column));
    kb.column = keyColumn(row, static_cast<size_t>(((index + dx) % count + count) % count));
  }
}

// ---------------------------------------------------------------------------
// Keys and buttons

KeyboardEvent pressKey(OnscreenKeyboard& kb, const KeyboardKey& key) {
  switch (key.action) {
    case KeyAction::Type:
      insertText(kb, keyLabel(kb, key));
      // Shift lasts for one typed key only.
      kb.shift = false;
      return KeyboardEvent::None;
    case KeyAction::Shift: kb.shift = !kb.shift; return KeyboardEvent::None;
    case KeyAction::Backspace: deleteBeforeCursor(kb); return KeyboardEvent::None;
    case KeyAction::Space: insertText(kb, " "); return KeyboardEvent::None;
    case KeyAction::CursorLeft: kb.cursor = previousBoundary(kb.text, kb.cursor); return KeyboardEvent::None;
    case KeyAction::CursorRight: kb.cursor = nextBoundary(kb.text, kb.cursor); return KeyboardEvent::None;
    // The keyboard cannot read the clipboard itself. The caller answers WantsPaste by calling
    // pasteIntoKeyboard.
    case KeyAction::Paste: return KeyboardEvent::WantsPaste;
    case KeyAction::Done: return KeyboardEvent::Done;
    case KeyAction::Cancel: return KeyboardEvent::Cancelled;
  }
  return KeyboardEvent::None;
}

KeyboardEvent pressFocusedKey(OnscreenKeyboard& kb) { return pressKey(kb, focusedKey(kb)); }

void pasteIntoKeyboard(OnscreenKeyboard& kb, const std::string& clipboard) {
  if (kb.layout == KeyboardLayout::JoinCode) {
    // A join-code paste replaces the whole text instead of inserting at the cursor, and puts the
    // cursor at the end.
    kb.text = joinCodeFromPaste(clipboard);
    kb.cursor = static_cast<int>(kb.text.size());
    return;
  }
  // A name paste inserts one line at the cursor, still limited by maxBytes.
  insertText(kb, oneLineOf(clipboard));
}

KeyboardEvent handleKeyboardButton(OnscreenKeyboard& kb, KeyboardButton button) {
  switch (button) {
    case KeyboardButton::Up: moveKeyboardFocus(kb, 0, -1); break;
    case KeyboardButton::Down: moveKeyboardFocus(kb, 0, 1); break;
    case KeyboardButton::Left: moveKeyboardFocus(kb, -1, 0); break;
    case KeyboardButton::Right: moveKeyboardFocus(kb, 1, 0); break;
    case KeyboardButton::A: return pressFocusedKey(kb);
    // These buttons act the same whatever key has focus. pressKey reads the label only for typing
    // keys, so these keys leave it empty.
    case KeyboardButton::B: return pressKey(kb, {"", KeyAction::Backspace});
    case KeyboardButton::X: return pressKey(kb, {"", KeyAction::Space});
    // Start finishes at once, without pressing the focused key.
    case KeyboardButton::Start: return KeyboardEvent::Done;
    case KeyboardButton::LeftShoulder: return pressKey(kb, {"", KeyAction::CursorLeft});
    case KeyboardButton::RightShoulder: return pressKey(kb, {"", KeyAction::CursorRight});
  }
  return KeyboardEvent::None;
}

}  // namespace launcher
