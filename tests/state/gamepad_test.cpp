// Pad kinds, as tables: real pads as the window library reports them on
// Linux (device name, mapping name, GUID) mapped to their kind, each kind's
// names of the controls, and the pad that is read after a frame's input.
#include <gtest/gtest.h>

#include <string>

#include "state/gamepad.h"

using namespace launcher;

namespace {

// ---------------------------------------------------------------------------
// Kinds

TEST(PadKind, RealPadsByTheirMakerOrName) {
  struct Case {
    const char* name;
    PadIdentity pad;
    PadKind kind;
  };
  const Case kCases[] = {
      // The maker's USB id in the GUID decides, whatever the name says.
      {"Steam Deck", {"Steam Deck", "Steam Deck", "03000000de2800000512000011010000"}, PadKind::Xbox},
      {"Xbox 360 pad", {"Microsoft X-Box 360 pad", "Xbox 360 Controller", "030000005e0400008e02000014010000"},
       PadKind::Xbox},
      {"DualShock 4 by cable",
       {"Sony Interactive Entertainment Wireless Controller", "PS4 Controller", "030000004c050000cc09000011810000"},
       PadKind::PlayStation},
      {"DualShock 4 by Bluetooth, named without a PlayStation word",
       {"Wireless Controller", "", "050000004c050000cc09000000810000"}, PadKind::PlayStation},
      {"DualSense", {"Sony Interactive Entertainment DualSense Wireless Controller", "PS5 Controller",
                     "030000004c050000e60c000011810000"},
       PadKind::PlayStation},
      {"Switch Pro Controller",
       {"Nintendo Co., Ltd. Pro Controller", "Nintendo Switch Pro Controller", "030000007e0500000920000011810000"},
       PadKind::Nintendo},
      {"Steam's virtual pad", {"Steam Virtual Gamepad", "", "03000000de280000ff11000001000000"}, PadKind::Xbox},
      // Other makers: the names.
      {"a PlayStation-style pad of another maker",
       {"HORI CO.,LTD. HORIPAD FPS for PlayStation 4", "", "030000000d0f00006e00000011010000"},
       PadKind::PlayStation},
      {"a Switch-style pad known by its mapping",
       {"Bensussen Deutsch & Associates,Inc.(BDA) Core (Plus) Wired Controller", "PowerA Nintendo Switch Controller",
        "03000000d620000011a7000011010000"},
       PadKind::Nintendo},
      {"an XInput pad of another maker", {"8BitDo Pro 2 Wired Controller", "Xbox 360 Controller",
                                          "03000000c82d00000631000014010000"},
       PadKind::Xbox},
      // A GUID holding the name's bytes instead of ids: no maker read from it.
      {"GUID without ids", {"Wireless Controller", "PS4 Controller", "05000000576972656c65737320436f00"},
       PadKind::PlayStation},
      {"GUID of a name whose first bytes read like Sony's id", {"Gamepad", "", "030000004c0572656c65737320436f00"},
       PadKind::Xbox},
      // Nothing we know.
      {"unknown maker and name", {"USB Gamepad", "", "03000000790000000600000010010000"}, PadKind::Xbox},
      {"nothing told", {"", "", ""}, PadKind::Xbox},
      {"a GUID that is not hex", {"Gamepad", "", "0300000zz4c050000cc09000011810000"}, PadKind::Xbox},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(padKindOf(c.pad), c.kind);
  }
}

// Each kind names its controls as printed on the pad. A Nintendo pad confirms
// with A on the right, so its Confirm is "A" and its left face button "Y".
TEST(PadKind, NamesOfTheControls) {
  struct Case {
    PadKind kind;
    const char* names[6];  // Confirm, Back, Third, Fourth, Shoulders, Start
    bool confirmsOnTheRight;
  };
  const Case kCases[] = {
      {PadKind::Xbox, {"A", "B", "X", "Y", "LB / RB", "START"}, false},
      {PadKind::PlayStation, {"Cross", "Circle", "Square", "Triangle", "L1 / R1", "OPTIONS"}, false},
      {PadKind::Nintendo, {"A", "B", "Y", "X", "L / R", "+"}, true},
  };
  const PadControl kControls[] = {PadControl::Confirm, PadControl::Back,      PadControl::Third,
                                  PadControl::Fourth,  PadControl::Shoulders, PadControl::Start};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.names[0] + std::string(" ") + c.names[1]);
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(padControlName(c.kind, kControls[i]), c.names[i]) << i;
    EXPECT_EQ(confirmsOnTheRight(c.kind), c.confirmsOnTheRight);
  }
}

// ---------------------------------------------------------------------------
// The pad that is read

TEST(ActivePad, TheLastPadThatGaveInput) {
  struct Case {
    const char* name;
    int current;
    PadActivity pads[4];
    int expected;
  };
  const PadActivity idle{true, false};
  const PadActivity touched{true, true};
  const PadActivity gone{false, false};
  const Case kCases[] = {
      {"the pad in use, nothing touched", 0, {idle, idle, gone, gone}, 0},
      {"another pad touched takes over", 0, {idle, touched, gone, gone}, 1},
      {"and keeps it while the first is idle", 1, {idle, idle, gone, gone}, 1},
      {"both touched: the one in use stays", 0, {touched, touched, gone, gone}, 0},
      {"several others touched: the lowest number", 3, {gone, touched, touched, idle}, 1},
      {"the pad in use unplugged: the first connected", 0, {gone, gone, idle, idle}, 2},
      {"none connected: no change", 2, {gone, gone, gone, gone}, 2},
      {"a number out of range: the first connected", 7, {gone, idle, gone, gone}, 1},
      {"a number out of range, none connected: pad 0", -1, {gone, gone, gone, gone}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(activePadAfter(c.current, c.pads, 4), c.expected);
  }
}

}  // namespace
