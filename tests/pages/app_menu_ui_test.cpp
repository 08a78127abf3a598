// The Advanced page's applications-menu button in real frames, with
// XDG_DATA_HOME pointed into a temporary folder: Add writes the entry and the
// window icon (a 256 x 256 PNG in the folder of that size), the button turns
// into Remove, which takes both away, and the status line keeps what it said;
// a data folder that cannot be made gives the status message and writes
// nothing, until a later click succeeds; Game Mode leaves the section out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "assets/assets.h"
#include "core/home_logic.h"
#include "page_frame.h"
#include "page_logic/app_menu_options.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

using namespace page_ui;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

const char* kAdd = "Add to applications menu";
const char* kRemove = "Remove from applications menu";

// XDG_DATA_HOME for the test's life.
class DataHome {
 public:
  explicit DataHome(const fs::path& folder) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~DataHome() {
    if (old_) ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::optional<std::string> old_;
};

// Width and height from a PNG's header chunk.
std::pair<int, int> pngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    int v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST(AppMenuRow, AddThenRemoveInTheDesktopLayout) {
  TempFolder dir;
  DataHome data(dir / "data");
  const fs::path entry = dir / "data/applications/quillon-launcher.desktop";
  const fs::path icon = dir / "data/icons/hicolor/256x256/apps/quillon-launcher.png";

  PageFrame ui(kAdvancedTab);
  ui.state.statusText = kGameFilesNotFound;
  ui.state.statusIsError = true;
  EXPECT_TRUE(ui.shows("Applications menu"));
  EXPECT_EQ(ui.find(kRemove), nullptr);
  ASSERT_TRUE(ui.click(kAdd));
  EXPECT_EQ(ui.state.statusText, kGameFilesNotFound) << "a success keeps what the status line said";
  EXPECT_TRUE(ui.state.statusIsError);

  const std::string text = readFile(entry);
  EXPECT_NE(text.find("Exec=\"" + launcherProgram().string() + "\"\n"), std::string::npos) << text;
  const std::string png = readFile(icon);
  EXPECT_EQ(png, std::string(reinterpret_cast<const char*>(qln_window_icon), qln_window_icon_size));
  EXPECT_EQ(pngSize(png), std::make_pair(kAppMenuIconSize, kAppMenuIconSize)) << "the folder names the icon's size";

  ui.frame();
  EXPECT_EQ(ui.find(kAdd), nullptr);
  EXPECT_TRUE(ui.shows("Quillon is in your desktop's applications menu and starts this launcher."));
  ASSERT_TRUE(ui.click(kRemove));
  EXPECT_EQ(ui.state.statusText, kGameFilesNotFound);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(icon));
  ui.frame();
  EXPECT_NE(ui.find(kAdd), nullptr);
}

// Another copy's entry is offered for replacing, and the row says whose it is.
TEST(AppMenuRow, AnotherCopysEntryIsReplaced) {
  TempFolder dir;
  DataHome data(dir / "data");
  const fs::path entry = dir / "data/applications/quillon-launcher.desktop";
  ASSERT_TRUE(writeFile(entry, "[Desktop Entry]\nType=Application\nName=Quillon\nExec=\"/old place/QuillonLauncher\"\n"));
  PageFrame ui(kAdvancedTab);
  EXPECT_TRUE(ui.shows("The applications menu's Quillon starts another copy: /old place/QuillonLauncher."));
  ASSERT_TRUE(ui.click(kAdd));
  EXPECT_NE(readFile(entry).find(launcherProgram().string()), std::string::npos);
  ui.frame();
  EXPECT_NE(ui.find(kRemove), nullptr);
}

TEST(AppMenuRow, AFolderThatCannotBeMadeGivesAMessage) {
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "file", "a file, not a folder"));
  DataHome data(dir / "file" / "data");  // no one, root included, makes a folder in a file
  PageFrame ui(kAdvancedTab);
  ASSERT_TRUE(ui.click(kAdd));
  EXPECT_TRUE(ui.state.statusIsError);
  EXPECT_EQ(ui.state.statusText.rfind("Could not add Quillon to the applications menu. Could not create " +
                                          (dir / "file" / "data").string(), 0),
            0u)
      << ui.state.statusText;
  ui.frame();
  EXPECT_TRUE(ui.shows("Could not add Quillon to the applications menu.")) << "in the bottom bar:\n" << ui.lastText();
  EXPECT_EQ(readFile(dir / "file"), "a file, not a folder");

  // Once the folder can be made, the next click adds and clears the failure.
  ASSERT_TRUE(fs::remove(dir / "file"));
  ASSERT_TRUE(ui.click(kAdd));
  EXPECT_EQ(ui.state.statusText, "");
  EXPECT_FALSE(ui.state.statusIsError);
  EXPECT_TRUE(fs::exists(dir / "file/data/applications/quillon-launcher.desktop"));
}

TEST(AppMenuRow, GameModeHasNoApplicationsMenu) {
  TempFolder dir;
  DataHome data(dir / "data");
  PageFrame ui(kAdvancedTab);
  ui.state.gameMode = true;
  ui.frame();
  EXPECT_EQ(ui.find(kAdd), nullptr);
  EXPECT_EQ(ui.find(kRemove), nullptr);
  EXPECT_FALSE(ui.shows("Applications menu"));
}

}  // namespace
