// Whether everything on screen fits, read from the frame ImGui last rendered:
// every text's glyphs as they went into the draw lists (mapped back to their
// characters through the font atlas), every item the recorder saw with the box
// it was submitted into, and every tab's label. A text counts as cut when a
// glyph of it crosses its clipping rectangle, was trimmed by ImGui to fit a
// frame, or leaves the screen; a text the fitting helpers shortened with "..."
// is whole glyphs only and so is never cut (its tooltip shows the rest).
//
// And a picture of that frame: the draw data rasterised in software into a
// PNG, so a person can look at a screen without a window.
#pragma once

#include <string>
#include <vector>

#include "imgui.h"

namespace fit_check {

struct Box {
  ImVec2 min, max;
};

struct Fault {
  std::string kind;    // "cut", "off the screen", "outside its box", "overlaps", "tab shortened"
  std::string text;    // the text as drawn (its visible part), or the item's label
  std::string window;  // the ImGui window it belongs to
  Box where;           // the text's or the item's rectangle
  Box box;             // the rectangle it had to stay in, or the item it runs into
  std::string other;   // for an overlap: the label of the item it runs into
};

// The faults of the last rendered frame of the current context. `items` are
// the recorder's items of that frame.
struct RecordedItem {
  ImGuiID id = 0;
  std::string label;
  std::string window;
  Box rect;
  Box clip;
};
std::vector<Fault> findFaults(const std::vector<RecordedItem>& items);

// One line naming the fault, its text and both rectangles.
std::string describe(const Fault& fault);

// The last rendered frame of the current context, cleared with the launcher's
// background colour, as a PNG of the display's size. False when it could not
// be written.
bool writePicture(const std::string& path);

}  // namespace fit_check
