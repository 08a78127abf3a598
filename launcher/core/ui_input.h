// Input the launcher adds on top of the backend so that a gamepad drives the
// whole UI, and so that key taps shorter than a frame are not lost. The window
// library's state is read into a snapshot first, so the supplements are plain
// ImGui calls that tests drive with snapshots of their own.
#pragma once

#include <vector>

#include "state/gamepad.h"

namespace launcher {

struct LauncherState;

struct KeyTap {
  int key = 0;             // raylib key code from the queue of keys pressed this frame
  bool stillDown = false;  // still held at the end of the frame
};

// Gamepad buttons passed to ImGui, in this order.
enum PadButton { kPadUp, kPadDown, kPadLeft, kPadRight, kPadA, kPadB, kPadX, kPadY, kPadButtonCount };

// Buttons by their place on the pad (A is the bottom face button, B the right
// one), as the window library reports them; on a Nintendo pad the supplements
// swap the two before ImGui sees them.
struct GamepadSnapshot {
  bool available = false;
  int index = 0;                 // which pad: the last one that gave input
  PadKind kind = PadKind::Xbox;  // of that pad
  bool pressed[kPadButtonCount] = {};
  bool released[kPadButtonCount] = {};
  bool lbPressed = false;
  bool rbPressed = false;
  bool startPressed = false;
  float leftX = 0, leftY = 0, rightY = 0;
};

struct InputSnapshot {
  std::vector<KeyTap> taps;
  GamepadSnapshot pad;
};

// Reads the window library's key queue and the pad that gave input last:
// `lastPad`, unless another one was touched this frame (needs the window).
InputSnapshot readInputSnapshot(int lastPad);

// What the window library tells of a pad beyond the name raylib passes on: the
// program installs a reader on GLFW (app/window_glue.h); without one, a pad is
// known by its name alone.
void setPadIdentityReader(PadIdentity (*reader)(int pad));

// Sends the taps and the gamepad to ImGui and sets gamepadPresent, activePad,
// padKind, startPressed, tabStep and stickScroll. Call after the backend's input and before ImGui's new frame.
void applyInputSupplements(LauncherState& state, const InputSnapshot& input);

// The backend's input with its gamepad mapping off, then the supplements.
void processFrameInput(LauncherState& state);

}  // namespace launcher
