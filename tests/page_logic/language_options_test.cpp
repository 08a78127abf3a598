// The Advanced page's Language row without a window: its choices, where the
// setting stands among them, and a choice that switches the texts at once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/translate.h"
#include "page_logic/language_options.h"

using namespace launcher;

namespace {

std::vector<std::string> codesOf(const std::vector<LanguageChoice>& choices) {
  std::vector<std::string> codes;
  for (const LanguageChoice& c : choices) codes.push_back(c.code);
  return codes;
}

std::vector<std::string> labelsOf(const std::vector<LanguageChoice>& choices) {
  std::vector<std::string> labels;
  for (const LanguageChoice& c : choices) labels.push_back(c.label);
  return labels;
}

TEST(LanguageChoices, TheSystemFirstThenEachLanguageByItsOwnName) {
  const std::vector<LanguageChoice> choices = languageChoices("de");
  EXPECT_EQ(codesOf(choices), (std::vector<std::string>{"", "en", "fr", "de", "es", "it"}));
  EXPECT_EQ(labelsOf(choices), (std::vector<std::string>{"As the system (Deutsch)", "English", "Français", "Deutsch",
                                                         "Español", "Italiano"}));
  EXPECT_EQ(languageChoices("en")[0].label, "As the system (English)");
}

TEST(LanguageChoices, WhereTheSettingStands) {
  const std::vector<LanguageChoice> choices = languageChoices("fr");
  struct Case {
    const char* setting;
    int index;
  };
  const Case cases[] = {{"", 0}, {"en", 1}, {"fr", 2}, {"it", 5}, {"nl", 0}, {"FR", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(languageChoiceIndex(choices, c.setting), c.index);
  }
}

// A choice keeps the code and switches the language the texts come in; the
// row's own first label follows it, the languages' names never do.
TEST(ChooseLanguage, KeepsTheCodeAndSwitchesAtOnce) {
  setenv("LANGUAGE", "de", 1);
  startTranslations(QLN_TRANSLATE_FIXTURE_DIR, "");
  LauncherSettings settings;
  EXPECT_EQ(currentLanguage(), "de");

  EXPECT_TRUE(chooseLanguage(settings, "fr"));
  EXPECT_EQ(settings.language, "fr");
  EXPECT_EQ(currentLanguage(), "fr");
  EXPECT_EQ(labelsOf(languageChoices(desktopLanguage())),
            (std::vector<std::string>{"Comme le système (Deutsch)", "English", "Français", "Deutsch", "Español",
                                      "Italiano"}));
  EXPECT_FALSE(chooseLanguage(settings, "fr"));

  EXPECT_TRUE(chooseLanguage(settings, ""));
  EXPECT_EQ(settings.language, "");
  EXPECT_EQ(currentLanguage(), "de");
  EXPECT_TRUE(chooseLanguage(settings, "en"));
  EXPECT_EQ(languageChoices(desktopLanguage())[0].label, "As the system (Deutsch)");
}

}  // namespace
