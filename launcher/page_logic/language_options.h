// The Advanced page's Language row: the choices it offers and what choosing one
// does, as plain functions the page lays out and tests call without a window.
// The choice is kept in the settings (launcher.ini's `language`) and shows at
// once: the next frame's texts are in the new language.
#pragma once

#include <string>
#include <vector>

#include "state/launcher_settings.h"

namespace launcher {

struct LanguageChoice {
  std::string code;   // "" for the desktop's own language, else "en", "fr", ...
  std::string label;  // what the combo shows
};

// "As the system (<the desktop's language by its own name>)" first, then each
// language the launcher speaks by its own name ("Deutsch"), never translated.
std::vector<LanguageChoice> languageChoices(const std::string& desktopCode);

// Where the setting stands among the choices; an empty or unknown code is the
// first, "as the system".
int languageChoiceIndex(const std::vector<LanguageChoice>& choices, const std::string& setting);

// Keeps `code` in the settings and switches the launcher's texts to it (empty:
// the desktop's language). False when it was the setting already.
bool chooseLanguage(LauncherSettings& settings, const std::string& code);

}  // namespace launcher
