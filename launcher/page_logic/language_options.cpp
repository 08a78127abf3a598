// The Language row's choices and its click (page_logic/language_options.h).
#include "page_logic/language_options.h"

#include "base/translate.h"

namespace launcher {

namespace {

const char* nativeNameOf(const std::string& code) {
  for (const LanguageInfo& language : knownLanguages()) {
    if (code == language.code) return language.nativeName;
  }
  return "English";  // the desktop asked for none we speak
}

}  // namespace

std::vector<LanguageChoice> languageChoices(const std::string& desktopCode) {
  std::vector<LanguageChoice> choices;
  // TRANSLATORS: the language choice that follows the desktop; %s is that language's own name ("Deutsch").
  choices.push_back({"", trf("As the system (%s)", nativeNameOf(desktopCode))});
  for (const LanguageInfo& language : knownLanguages()) choices.push_back({language.code, language.nativeName});
  return choices;
}

int languageChoiceIndex(const std::vector<LanguageChoice>& choices, const std::string& setting) {
  if (setting.empty()) return 0;
  for (size_t i = 1; i < choices.size(); ++i) {
    if (choices[i].code == setting) return static_cast<int>(i);
  }
  return 0;
}

bool chooseLanguage(LauncherSettings& settings, const std::string& code) {
  if (settings.language == code) return false;
  settings.language = code;
  setLanguage(code);
  return true;
}

}  // namespace launcher
