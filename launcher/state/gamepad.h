// Which gamepad drives the launcher and what its buttons are called. A pad's
// kind comes from what the window library tells of it (its own name, the name
// of the button mapping it matched, its GUID with the maker's USB id); the
// hints name each control as printed on that kind of pad. Plain functions, so
// tests go through every kind without a pad.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// Xbox-style covers the Steam Deck, Steam's virtual pads and every pad we do
// not recognise: A at the bottom, B on the right.
enum class PadKind { Xbox, PlayStation, Nintendo };

// What the window library tells of one pad.
struct PadIdentity {
  std::string name;         // the device's own name ("Sony Interactive Entertainment Wireless Controller")
  std::string mappingName;  // the name of the button mapping it matched ("PS4 Controller"); empty without one
  std::string guid;         // 32 hex digits, the maker's USB id little-endian at digits 8 to 11
};

PadKind padKindOf(const PadIdentity& pad);

// The controls the launcher's hints name. Confirm and Back are the buttons
// that select and go back: the bottom and right face buttons, swapped on a
// Nintendo pad, whose players confirm with A on the right as everywhere on
// their console. Third and Fourth are the left and top face buttons.
enum class PadControl { Confirm, Back, Third, Fourth, Shoulders, Start };

// The control's name as printed on that kind of pad: "A", "Cross", "L1 / R1".
const char* padControlName(PadKind kind, PadControl control);

// True when the face buttons of that kind of pad are read swapped (Confirm
// on the right-hand button).
constexpr bool confirmsOnTheRight(PadKind kind) { return kind == PadKind::Nintendo; }

// The pad the launcher reads: the last one that gave input. `current` stays
// while it is connected and no other pad was touched this frame; a pad touched
// this frame takes over (the lowest number when several were); when `current`
// is gone, the first connected pad.
struct PadActivity {
  bool connected = false;
  bool gaveInput = false;  // a button went down or a stick left its dead zone this frame
};
int activePadAfter(int current, const PadActivity* pads, int count);

}  // namespace launcher
