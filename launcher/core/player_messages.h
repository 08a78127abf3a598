// The ways forward a message inside the window offers (state/player_message.h):
// the label of each button and what it does. The dialog that shows them is
// pages/player_message_dialog.h.
#pragma once

#include <string>

#include "state/player_message.h"

namespace launcher {

struct LauncherState;

// The button's label, with its icon.
std::string messageStepLabel(MessageStep step);

// Does what the button says. The message itself is taken away by the dialog.
void takeMessageStep(LauncherState& state, MessageStep step);

// The message that is answered: the oldest one goes, and the next is shown.
void dismissMessage(LauncherState& state);

}  // namespace launcher
