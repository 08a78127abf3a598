// Icon glyphs of the merged icon font, as UTF-8 text for labels. A label is the
// icon, two spaces and the text: iconLabel() below, which logic without UI uses
// for its labels too.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

inline constexpr const char* kIconDisplay = "\uE163";
inline constexpr const char* kIconImage = "\uF03E";
inline constexpr const char* kIconVolumeHigh = "\uF028";
inline constexpr const char* kIconPuzzlePiece = "\uF12E";
inline constexpr const char* kIconUsers = "\uF0C0";
inline constexpr const char* kIconNetworkWired = "\uF6FF";
inline constexpr const char* kIconGear = "\uF013";
inline constexpr const char* kIconPlay = "\uF04B";
inline constexpr const char* kIconHammer = "\uF6E3";
inline constexpr const char* kIconDownload = "\uF019";
inline constexpr const char* kIconWarning = "\uF071";
inline constexpr const char* kIconCircleDown = "\uF358";
inline constexpr const char* kIconFolderOpen = "\uF07C";
inline constexpr const char* kIconFileLines = "\uF15C";
inline constexpr const char* kIconFlask = "\uF0C3";
inline constexpr const char* kIconCheck = "\uF00C";
inline constexpr const char* kIconCircleInfo = "\uF05A";
inline constexpr const char* kIconComments = "\uF086";
inline constexpr const char* kIconCopy = "\uF0C5";
inline constexpr const char* kIconPaste = "\uF0EA";
inline constexpr const char* kIconDeleteLeft = "\uF55A";
inline constexpr const char* kIconServer = "\uF233";
inline constexpr const char* kIconArrowsRotate = "\uF021";
inline constexpr const char* kIconRightToBracket = "\uF2F6";
inline constexpr const char* kIconRotate = "\uF2F1";
inline constexpr const char* kIconFolder = "\uF07B";
inline constexpr const char* kIconFile = "\uF15B";
inline constexpr const char* kIconHouse = "\uF015";
inline constexpr const char* kIconHardDrive = "\uF0A0";
inline constexpr const char* kIconArrowUp = "\uF062";
inline constexpr const char* kIconCompactDisc = "\uF51F";
inline constexpr const char* kIconRotateLeft = "\uF2EA";
inline constexpr const char* kIconTrashCan = "\uF2ED";

// Every code point above, for the check that the icon font has them all.
inline constexpr unsigned kIconCodePoints[] = {
    0xE163, 0xF03E, 0xF028, 0xF12E, 0xF0C0, 0xF6FF, 0xF013, 0xF04B, 0xF6E3,
    0xF019, 0xF071, 0xF358, 0xF07C, 0xF15C, 0xF0C3, 0xF00C, 0xF05A, 0xF086,
    0xF0C5, 0xF0EA, 0xF55A, 0xF233, 0xF021, 0xF2F6, 0xF2F1, 0xF07B, 0xF15B, 0xF015,
    0xF0A0, 0xF062, 0xF51F, 0xF2EA, 0xF2ED};

namespace ui {

// "<icon>  <text>": how every label with an icon is written.
inline std::string iconLabel(const char* icon, std::string_view text) {
  std::string label(icon);
  label += "  ";
  label += text;
  return label;
}

}  // namespace ui

}  // namespace launcher
