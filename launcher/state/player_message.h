// A message for the player shown as a dialog inside the launcher's window,
// where a desktop box beside it might never get the focus (Game Mode and the
// couch layout): the logic that has something to say queues it here, in
// LauncherState, and the home screen draws the oldest one until it is
// answered. Each offers the ways forward that fit; Close is always there.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// What a message's buttons can do besides closing it.
enum class MessageStep {
  TryGameStartAgain,  // start the game again
  BuildGame,          // ask to build the game (the build dialog)
};

struct PlayerMessage {
  std::string title;               // the dialog's title
  std::string text;                // whole sentences, already in the player's language
  std::vector<MessageStep> steps;  // the first one is the dialog's default button
};

}  // namespace launcher
