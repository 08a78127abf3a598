// The tab host in another language, with a small catalogue made here: the tabs
// show their translated names, and the tab in use stays selected when the
// language changes (a tab's label is its ID, so the tab bar sees new tabs).
// A program of its own, since it switches the translations of the process.
#include <gtest/gtest.h>

#include <string>

#include "base/translate.h"
#include "pages/pages.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "ui_harness.h"
#include "widgets/icons.h"

using namespace launcher;
using testing_support::TempFolder;

namespace {

constexpr int kAdvancedTab = 6;

// French names for two tabs, compiled with msgfmt into <folder>/fr/LC_MESSAGES/quillon.mo.
bool writeFrenchCatalogue(const TempFolder& folder) {
  const std::string po =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "msgid \"Advanced\"\nmsgstr \"Avancé\"\n\n"
      "msgid \"Display\"\nmsgstr \"Affichage\"\n";
  if (!testing_support::writeFile(folder / "fr.po", po)) return false;
  std::filesystem::create_directories(folder / "fr" / "LC_MESSAGES");
  const testing_support::ProgramRun run = testing_support::runProgram(
      {"msgfmt", "-o", (folder / "fr" / "LC_MESSAGES" / "quillon.mo").string(), (folder / "fr.po").string()});
  return run.exitCode == 0;
}

TEST(TabLanguage, TheTabInUseStaysSelectedWhenTheLanguageChanges) {
  TempFolder catalogues;
  ASSERT_TRUE(writeFrenchCatalogue(catalogues)) << "msgfmt could not compile the test catalogue";
  startTranslations(catalogues.path().string(), "en");

  UiHarness ui;
  ui.frame();
  ui.pressShoulder(false);  // LB on Display: Advanced, where the language is chosen
  ui.frames(2);
  ASSERT_EQ(ui.state.currentTab, kAdvancedTab);

  setLanguage("fr");
  ui.frames(3);
  EXPECT_NE(ui.find(ui::iconLabel(kIconGear, "Avancé")), nullptr) << "the tab shows its French name";
  EXPECT_NE(ui.find(ui::iconLabel(kIconDisplay, "Affichage")), nullptr);
  EXPECT_EQ(ui.state.currentTab, kAdvancedTab) << "the language changed on the Advanced page, which stays";

  setLanguage("en");
  ui.frames(3);
  EXPECT_NE(ui.find(ui::kSettingsTabs[kAdvancedTab].label), nullptr);
  EXPECT_EQ(ui.state.currentTab, kAdvancedTab);
}

}  // namespace
