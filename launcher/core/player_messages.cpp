// Messages inside the window: their buttons.
#include "core/player_messages.h"

#include "base/translate.h"
#include "play/game_launch.h"
#include "state/launcher_state.h"
#include "widgets/icons.h"

namespace launcher {

// Each enumerator gets its icon, two spaces, then the translated text, so the icon glyph and the
// words stay apart on the button.
std::string messageStepLabel(MessageStep step) {
  switch (step) {
    case MessageStep::TryGameStartAgain: return std::string(kIconPlay) + "  " + tr("Try again");
    case MessageStep::BuildGame: return std::string(kIconHammer) + "  " + tr("Rebuild the game");
  }
  // Only reached for a value outside the two enumerators; the button then gets an empty label.
  return {};
}

void takeMessageStep(LauncherState& state, MessageStep step) {
  switch (step) {
    case MessageStep::TryGameStartAgain: launchGame(state); break;
    case MessageStep::BuildGame:
      // The step only raises the request flag, and not while a build is already running, so a
      // second build cannot be asked for on top of it.
      if (!state.build.run.running()) state.buildDialogRequest = true;
      break;
  }
}

void dismissMessage(LauncherState& state) {
  // The front element goes; an empty list is left as it is.
  if (!state.messages.empty()) state.messages.erase(state.messages.begin());
}

}  // namespace launcher
