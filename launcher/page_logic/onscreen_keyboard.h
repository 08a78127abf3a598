// The launcher's own on-screen keyboard for a player with only a gamepad: its
// key layouts (a name's letters, digits and symbols; the join code's alphabet),
// moving between keys with the d-pad, and what a key or a pad button does to
// the text. Plain functions on one record; pages/onscreen_keyboard.cpp draws it.
// The field's own rules stay: a name's byte limit, the join code's form.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace launcher {

enum class KeyboardLayout { Text, JoinCode };

enum class KeyAction { Type, Shift, Backspace, Space, CursorLeft, CursorRight, Paste, Done, Cancel };

// Every row of a layout spans kKeyboardColumns grid columns; a wide key
// (Space, Done) spans several.
inline constexpr int kKeyboardColumns = 10;

struct KeyboardKey {
  const char* label;  // lower-case for a letter; upper-cased while Shift is on
  KeyAction action = KeyAction::Type;
  int span = 1;
};
using KeyboardRow = std::vector<KeyboardKey>;

const std::vector<KeyboardRow>& keyboardRows(KeyboardLayout layout);

// The text a name field holds at most: its buffer of 256 bytes less the end.
inline constexpr size_t kNameMaxBytes = 255;

// One open keyboard. `cursor` is a byte offset into `text`, always on the
// start of a UTF-8 character. The focus is a row and a grid column, so that
// going down and back up returns to the key the player came from.
struct OnscreenKeyboard {
  KeyboardLayout layout = KeyboardLayout::Text;
  std::string text;
  int cursor = 0;
  size_t maxBytes = kNameMaxBytes;  // the text layout's limit; a join code keeps its own form
  bool shift = false;               // the next letter is upper-case; turns off after it
  int row = 0;
  int column = 0;
};

OnscreenKeyboard openKeyboard(KeyboardLayout layout, const std::string& text, size_t maxBytes = kNameMaxBytes);

// The focused key and the label a key shows (Shift upper-cases letters).
const KeyboardKey& focusedKey(const OnscreenKeyboard& kb);
std::string keyLabel(const OnscreenKeyboard& kb, const KeyboardKey& key);
// The first grid column a key covers, to lay it out and to focus it.
int keyColumn(const KeyboardRow& row, size_t index);

// Moves the focus by one key: left and right wrap within the row, up and down
// wrap between the first and the last row.
void moveKeyboardFocus(OnscreenKeyboard& kb, int dx, int dy);
void focusKey(OnscreenKeyboard& kb, int row, size_t index);

// What the caller must do after a key: nothing, read the clipboard and hand it
// to pasteIntoKeyboard, or close the keyboard keeping or dropping its text.
enum class KeyboardEvent { None, WantsPaste, Done, Cancelled };

KeyboardEvent pressKey(OnscreenKeyboard& kb, const KeyboardKey& key);
KeyboardEvent pressFocusedKey(OnscreenKeyboard& kb);

// A name gets the clipboard's first line without control characters at the
// cursor, cut to the byte limit on a character's boundary; a join code is
// replaced by the clipboard's code, as the page's own Paste button does.
void pasteIntoKeyboard(OnscreenKeyboard& kb, const std::string& clipboard);

// The gamepad's buttons the keyboard answers.
enum class KeyboardButton { Up, Down, Left, Right, A, B, X, Start, LeftShoulder, RightShoulder };

// D-pad moves, A presses the focused key, B deletes, X is Space, Start is
// Done, the shoulders move the text cursor.
KeyboardEvent handleKeyboardButton(OnscreenKeyboard& kb, KeyboardButton button);

}  // namespace launcher
