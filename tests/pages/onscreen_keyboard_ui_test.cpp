// The on-screen keyboard in real frames of the Co-op page, with the gamepad
// alone: the name and a join code typed, a code pasted, Cancel keeping the old
// text, every key inside the window at two scales; on the desktop the pad's A
// opens it too, and a mouse click types in the field itself.
#include <gtest/gtest.h>

#include <string>

#include "page_frame.h"
#include "page_logic/onscreen_keyboard.h"
#include "pages/page_records.h"

using namespace launcher;

namespace {

using namespace page_ui;

constexpr int kCoopTab = 4;
constexpr const char* kPopup = "Keyboard";

// A Co-op page set to join, in Game Mode with a pad, at `scale`.
struct CoopFrame {
  UiHarness harness;
  PageFrame ui;
  explicit CoopFrame(float scale = 1.25f, ImVec2 display = ImVec2(1280, 800))
      : harness(scale, display), ui(harness, nullptr) {
    harness.state.couchMode = harness.state.gameMode = true;
    harness.state.settings.net_mode = kNetJoin;
    harness.input.pad.available = true;
    ui.open(kCoopTab);
    ui.frames(2);
  }
  const OnscreenKeyboard& kb() const { return harness.records.keyboard.kb; }
};

bool cursorOn(CoopFrame& f, const std::string& row) {
  const ui_hooks::Item* item = f.ui.combo(row);
  return item && f.harness.navId() == item->id;
}

// The d-pad through the page until the cursor is on the row's field, then A.
bool openFieldWithPad(CoopFrame& f, const std::string& row) {
  for (PadButton direction : {kPadUp, kPadDown}) {
    for (int i = 0; i < 40 && !cursorOn(f, row); ++i) {
      f.ui.pressPad(direction);
      f.ui.frames(2);
    }
  }
  if (!cursorOn(f, row)) return false;
  // A on the field: ImGui itself would not start typing for a pad.
  f.ui.pressPad(kPadA);
  f.ui.frames(2);
  return f.ui.popupOpen(kPopup);
}

// The d-pad over the keyboard until `label` has the focus (right along a row,
// then down a row), then A.
bool padPressKey(CoopFrame& f, const std::string& label) {
  for (int moves = 0; moves < 80 && label != focusedKey(f.kb()).label; ++moves) {
    f.ui.pressPad(moves % 11 == 10 ? kPadDown : kPadRight);
  }
  if (label != focusedKey(f.kb()).label) return false;
  f.ui.pressPad(kPadA);
  return true;
}

TEST(OnscreenKeyboardUi, TheNameTypedWithThePad) {
  CoopFrame f;
  f.harness.state.settings.net_name = "Jo";
  ASSERT_TRUE(openFieldWithPad(f, "Your name")) << f.ui.lastText();
  EXPECT_EQ(f.kb().layout, KeyboardLayout::Text);
  EXPECT_EQ(f.kb().text, "Jo");

  f.ui.pressPad(kPadB);  // B deletes
  for (const char* key : {"Shift", "a", "n", "n"}) ASSERT_TRUE(padPressKey(f, key)) << key;
  f.ui.pressPad(kPadX);  // X is a space
  ASSERT_TRUE(padPressKey(f, "2"));
  f.ui.frames(2);
  EXPECT_TRUE(f.ui.shows("JAnn 2|")) << f.ui.lastText();
  EXPECT_EQ(f.harness.state.settings.net_name, "Jo") << "the field changes on Done only";

  f.harness.pressShoulder(false);  // the cursor, not the tab
  f.ui.frames(2);
  EXPECT_EQ(f.harness.state.currentTab, kCoopTab);
  EXPECT_EQ(f.kb().cursor, 5);
  f.harness.pressStart();
  f.ui.frames(2);
  EXPECT_FALSE(f.ui.popupOpen(kPopup));
  EXPECT_EQ(f.harness.state.settings.net_name, "JAnn 2");
}

TEST(OnscreenKeyboardUi, AJoinCodeTypedThenPastedAndCancelKeepsTheField) {
  CoopFrame f;
  ASSERT_TRUE(openFieldWithPad(f, "Host's code")) << f.ui.lastText();
  EXPECT_EQ(f.kb().layout, KeyboardLayout::JoinCode);
  for (const char* key : {"A", "B", "1", "2", "C"}) ASSERT_TRUE(padPressKey(f, key)) << key;
  EXPECT_EQ(f.kb().text, "AB12-C");
  f.harness.pressStart();
  f.ui.frames(2);
  EXPECT_EQ(f.harness.state.settings.net_code, "AB12-C");

  // A code copied from a chat, pasted in one press.
  ImGui::SetClipboardText(" wxyz-9876\n");
  ASSERT_TRUE(openFieldWithPad(f, "Host's code"));
  ASSERT_TRUE(padPressKey(f, "Paste"));
  f.ui.frames(2);
  EXPECT_EQ(f.kb().text, "WXYZ-9876");
  ASSERT_TRUE(padPressKey(f, "Done"));
  f.ui.frames(2);
  EXPECT_FALSE(f.ui.popupOpen(kPopup));
  EXPECT_EQ(f.harness.state.settings.net_code, "WXYZ-9876");

  ASSERT_TRUE(openFieldWithPad(f, "Host's code"));
  f.ui.pressPad(kPadB);
  ASSERT_TRUE(padPressKey(f, "Cancel"));
  f.ui.frames(2);
  EXPECT_FALSE(f.ui.popupOpen(kPopup));
  EXPECT_EQ(f.harness.state.settings.net_code, "WXYZ-9876");
}

TEST(OnscreenKeyboardUi, EveryKeyInsideTheWindowInBothLayoutsAndScales) {
  struct Case {
    const char* name;
    float scale;
    ImVec2 display;
  };
  const Case kCases[] = {
      {"1x on a handheld's window", 1.0f, ImVec2(1280, 800)},
      {"2x on a handheld's window", 2.0f, ImVec2(1280, 800)},
      {"2x on a small window", 2.0f, ImVec2(820, 640)},
  };
  for (const Case& c : kCases) {
    for (const char* row : {"Your name", "Host's code"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + row);
      CoopFrame f(c.scale, c.display);
      ASSERT_TRUE(openFieldWithPad(f, row));
      for (const KeyboardRow& keys : keyboardRows(f.kb().layout)) {
        for (const KeyboardKey& key : keys) {
          const std::string label = keyLabel(f.kb(), key);
          const ui_hooks::Item* item = f.ui.find(label);
          ASSERT_TRUE(item && item->hasRect) << label;
          EXPECT_GE(item->min.x, 0.0f) << label;
          EXPECT_GE(item->min.y, 0.0f) << label;
          EXPECT_LE(item->max.x, c.display.x) << label;
          EXPECT_LE(item->max.y, c.display.y) << label;
        }
      }
    }
  }
}

TEST(OnscreenKeyboardUi, OnTheDesktopThePadOpensItAndTheMouseDoesNot) {
  UiHarness harness(1.0f, ImVec2(1280, 800));
  PageFrame ui(harness, nullptr);
  harness.state.settings.net_mode = kNetJoin;
  ui.open(kCoopTab);
  ui.frames(2);
  const ui_hooks::Item* field = ui.combo("Your name");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(ui.click(ui_hooks::Item(*field)));
  ui.frames(2);
  EXPECT_FALSE(ui.popupOpen(kPopup));
  EXPECT_GE(PageFrame::textCursor(), 0) << "the field itself is being edited";
}

TEST(OnscreenKeyboardUi, OnTheDesktopThePadsAOpensIt) {
  CoopFrame f;
  f.harness.state.couchMode = f.harness.state.gameMode = false;
  f.ui.frames(2);
  ASSERT_TRUE(openFieldWithPad(f, "Your name")) << f.ui.lastText();
  ASSERT_TRUE(padPressKey(f, "k"));
  f.harness.pressStart();
  f.ui.frames(2);
  EXPECT_EQ(f.harness.state.settings.net_name, "k");
}

}  // namespace
