// The Advanced page's "Add to Steam" in real frames: a click adds the launcher
// (this test program's folder) to the Steam user of a home folder made for the
// test, says so on the row and leaves the pictures; a second click adds
// nothing; a list it cannot read is named on the row in amber and kept; Game
// Mode leaves the row out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "page_frame.h"
#include "settings/install_layout.h"
#include "steam/shortcuts_vdf.h"
#include "steam/steam_shortcut.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

using namespace page_ui;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// The home folder is the test's own, for the whole program.
class SteamRow : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("HOME", home_.path().c_str(), 1); }
  TempFolder home_;
  fs::path shortcuts() const { return home_ / ".local/share/Steam/userdata/4242/config/shortcuts.vdf"; }
};

TEST_F(SteamRow, AddsOnceAndSaysSo) {
  fs::create_directories(home_ / ".local/share/Steam/userdata/4242/config");
  PageFrame ui(kAdvancedTab);
  EXPECT_TRUE(ui.shows("Adds Quillon to your Steam library as a non-Steam game."));
  ASSERT_TRUE(ui.click("Add to Steam"));
  ui.frames(2);
  EXPECT_TRUE(ui.shows("Quillon was added to Steam. It shows in your library the next time Steam starts."));

  std::string error;
  const auto document = parseVdf(readFile(shortcuts()), error);
  ASSERT_TRUE(document.has_value()) << error;
  ASSERT_EQ(document->items[0].children.size(), 1u);
  const VdfItem& entry = document->items[0].children[0];
  const std::string exe = quotedPath(launcherFolder() / "QuillonLauncher");
  EXPECT_EQ(findVdfItem(entry, "Exe")->value, exe);
  EXPECT_EQ(findVdfItem(entry, "AppName")->value, "Quillon");
  // The pictures are PNG files made from the window icon.
  const std::string id = std::to_string(shortcutAppId(exe, "Quillon"));
  for (const char* name : {"p.png", ".png", "_icon.png"}) {
    SCOPED_TRACE(name);
    const std::string png = readFile(shortcuts().parent_path() / "grid" / (id + name));
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  }

  ASSERT_TRUE(ui.click("Add to Steam"));
  ui.frames(2);
  EXPECT_TRUE(ui.shows("Quillon is in Steam already."));
  const auto again = parseVdf(readFile(shortcuts()), error);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->items[0].children.size(), 1u);
}

TEST_F(SteamRow, AListItCannotReadIsNamedAndKept) {
  // A list cut short inside its first entry's name.
  const char bytes[] = "\x00shortcuts\x00\x00" "0\x00\x01" "AppName\x00" "Oth";
  const std::string cut(bytes, sizeof bytes - 1);
  ASSERT_TRUE(writeFile(shortcuts(), cut));
  PageFrame ui(kAdvancedTab);
  ASSERT_TRUE(ui.click("Add to Steam"));
  ui.frames(2);
  EXPECT_TRUE(ui.shows("Could not add Quillon to Steam: " + shortcuts().string())) << "named on the row";
  EXPECT_EQ(readFile(shortcuts()), cut);
}

TEST_F(SteamRow, GameModeLeavesItOut) {
  PageFrame ui(kAdvancedTab);
  EXPECT_NE(ui.find("Add to Steam"), nullptr);
  ui.state.gameMode = true;
  ui.frames(2);
  EXPECT_EQ(ui.find("Add to Steam"), nullptr);
}

}  // namespace
