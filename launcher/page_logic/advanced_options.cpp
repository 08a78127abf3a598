// The Advanced page's choice of build button.
#include "page_logic/advanced_options.h"

#include "base/translate.h"
#include "widgets/icons.h"

namespace launcher {

// An available update takes precedence over the build state, and the button then opens the update
// dialog. Otherwise the button opens the build dialog, its label depends on gameBuilt first and
// then needsRebuild, and the help text is the same for all three labels.
GameBuildButton gameBuildButton(UpdateState update, const std::string& latestVersion, bool gameBuilt,
                                bool needsRebuild) {
  GameBuildButton button;
  if (update == UpdateState::Available) {
    button.label = ui::iconLabel(kIconDownload, trf("Update to %s", latestVersion.c_str()));
    button.help = tr("A new Quillon is out. Its setup updates Quillon and rebuilds the game.");
    button.opensUpdate = true;
    return button;
  }
  button.help = tr("Built on this PC from your disc. A rebuild only compiles what changed, after a Quillon update.");
  if (!gameBuilt) button.label = ui::iconLabel(kIconHammer, tr("Build the game"));
  else if (needsRebuild) button.label = ui::iconLabel(kIconHammer, tr("Rebuild the game (updated)"));
  else button.label = ui::iconLabel(kIconHammer, tr("Rebuild the game"));
  return button;
}

}  // namespace launcher
