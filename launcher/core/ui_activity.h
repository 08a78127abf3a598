// What of a drawn Dear ImGui frame tells the frame loop to draw another: the
// fingerprint of the draw data (two equal ones in a row: the picture has
// settled), the text cursor's blink timer, and a gamepad in use.
#pragma once

#include <cstdint>

struct ImDrawData;

namespace launcher {

// A fingerprint of everything the renderer draws (vertices, indices, clip
// rectangles, textures) and of pending texture work; equal for equal pictures.
uint64_t drawDataDigest(const ImDrawData* drawData);

// A texture of the frame is still to be created, updated or destroyed: work
// for the renderer even if the picture is the one on screen.
bool texturesPending(const ImDrawData* drawData);

// The blink timer of the focused text field, or false when no text field has
// the keyboard.
bool textCursorTimer(float& cursorAnim);

// A gamepad asks for frames: the first came or the last went (`wasAvailable`,
// any pad connected, is updated), or on any pad a button went down or up at
// the last poll, a button is held or a stick is beyond its dead zone (held
// d-pad and stick navigate with repeat). Reads the window library's state of
// its last event poll.
bool gamepadNews(bool& wasAvailable);

}  // namespace launcher
