// The built launcher in an installed folder (the program in
// .quillon/versions/<dir>/, started through the folder's own links):
// `QuillonLauncher --add-to-app-menu` run as a child, whose entry names the
// folder's link and passes desktop-file-validate; and, under a private Xvfb,
// the three notices of the installer in the bottom bar, the Advanced page's
// Version row with its "Go back to" button, the confirmation dialog, and going
// back for real: the launcher quits and the earlier version starts in its
// place. Screenshots go to <build>/screenshots/installed_*.png for a person to
// look at. The harness finds the widgets in a folder of its own (the test
// program's), made an installed folder of the same versions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imgui.h"
#include "launcher_process.h"
#include "pages/pages.h"
#include "settings/install_layout.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "ui_harness.h"
#include "widgets/icons.h"
#include "widgets/ui.h"
#include "launcher_screen.h"  // last: X11's macros (Status) would spoil the launcher's headers

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::writeFile;

constexpr int kAdvanced = 6;

std::string linkTarget(const fs::path& link) {
  std::error_code ec;
  return fs::read_symlink(link, ec).string();
}

// Versions 1.0 and 1.1 in `folder`, current -> 1.1 and previous -> 1.0, and
// the folder's own names linked through current, as the installer leaves them.
void linkInstalledFolder(const fs::path& folder) {
  const fs::path records = folder / ".quillon";
  for (const char* version : {"1.0", "1.1"}) {
    writeFile(records / "versions" / version / "version.txt", std::string(version) + "\n");
  }
  fs::create_directory_symlink("versions/1.1", records / "current");
  fs::create_directory_symlink("versions/1.0", records / "previous");
  for (const char* name : {"QuillonLauncher", "lib", "version.txt"}) {
    std::error_code ec;
    fs::create_symlink(std::string(".quillon/current/") + name, folder / name, ec);
  }
}

// ---------------------------------------------------------------------------
// --add-to-app-menu, as the installer runs it

class AddToAppMenuCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::installLauncher(folder_ / ".quillon" / "versions" / "1.1");
    linkInstalledFolder(folder_);
  }

  testing_support::ProgramRun run(const fs::path& dataHome) {
    testing_support::RunOptions options;
    options.env = {"XDG_DATA_HOME=" + dataHome.string(), "DISPLAY"};
    return runProgram({(folder_ / "QuillonLauncher").string(), "--add-to-app-menu"}, options);
  }

  TempFolder dir_;
  const fs::path folder_ = dir_ / "Quillon games";
};

TEST_F(AddToAppMenuCommand, WritesTheEntryForTheFolderLink) {
  const fs::path data = dir_ / "data";
  const testing_support::ProgramRun result = run(data);
  const fs::path entry = data / "applications" / "quillon-launcher.desktop";
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, entry.string() + "\n");
  const std::string text = readFile(entry);
  EXPECT_NE(text.find("Exec=\"" + (folder_ / "QuillonLauncher").string() + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=" + folder_.string() + "\n"), std::string::npos) << text;
  EXPECT_EQ(readFile(data / "icons/hicolor/256x256/apps/quillon-launcher.png").substr(0, 4), "\x89PNG");
  testing_support::RunOptions merged;
  merged.mergeStreams = true;
  const auto validated = runProgram({"desktop-file-validate", entry.string()}, merged);
  if (validated.exitCode != -1) {
    EXPECT_EQ(validated.exitCode, 0) << validated.out;
  }
  // Nothing else: no settings, no lock, no socket, in the folder or the version's.
  for (const fs::path& place : {folder_, folder_ / ".quillon" / "versions" / "1.1"}) {
    for (const char* name : {"launcher.ini", "launcher.lock", "launcher.sock"}) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(place / name))) << (place / name);
    }
  }
}

TEST_F(AddToAppMenuCommand, FailureSaysWhyAndEndsWithOne) {
  writeFile(dir_ / "file", "a file where the data folder should be");
  const testing_support::ProgramRun result = run(dir_ / "file" / "data");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Could not create"), std::string::npos) << result.err;
}

// ---------------------------------------------------------------------------
// The real launcher under X

class InstalledFolderScreens : public e2e::LauncherScreenTest {
 protected:
  InstalledFolderScreens() : LauncherScreenTest(1280, 800, ".quillon/versions/1.1") {}

  void SetUp() override {
    LauncherScreenTest::SetUp();
    if (IsSkipped()) return;
    e2e::installLauncher(root_ / ".quillon" / "versions" / "1.0");
    linkInstalledFolder(root_.path());
    // The harness's own folder shows the same row at the same place.
    harnessRecords_ = launcherFolder() / ".quillon";
    fs::remove_all(harnessRecords_);
    linkInstalledFolder(launcherFolder());
  }

  void TearDown() override {
    for (const char* name : {"QuillonLauncher", "lib", "version.txt"}) fs::remove(launcherFolder() / name);
    if (!harnessRecords_.empty()) fs::remove_all(harnessRecords_);
    LauncherScreenTest::TearDown();
  }

  std::unique_ptr<LauncherProcess> startInstalled(const std::string& ui) {
    return std::make_unique<LauncherProcess>(root_ / "QuillonLauncher", displayName(), ui);
  }

  void makeHarness(const x11::Picture& shot) {
    harness_ = std::make_unique<UiHarness>(scale_, ImVec2(static_cast<float>(shot.width),
                                                          static_cast<float>(shot.height)));
    harness_->state.gameMode = gameMode_;
    harness_->frames(3);
  }

  bool clickItem(Window window, const std::string& label) {
    const ui_hooks::Item* item = harness_->find(label);
    if (item == nullptr) return false;
    x11::click(display_, window, static_cast<int>((item->min.x + item->max.x) / 2),
               static_cast<int>((item->min.y + item->max.y) / 2));
    rest(window);
    return true;
  }

  // The pointer to the corner, where it highlights nothing, and a settled picture.
  void rest(Window window) {
    x11::waitUntilStill(display_, window, 0.8, 30);
    x11::scroll(display_, window, 4, 4, 0);
    x11::waitUntilStill(display_, window, 0.8, 30);
  }

  // Opens the Advanced tab in the real window and in the harness.
  bool openAdvanced(Window window) {
    if (!clickItem(window, ui::kSettingsTabs[kAdvanced].label)) return false;
    harness_->state.forcedTab = kAdvanced;
    harness_->frames(3);
    return true;
  }

  // Opens the confirmation in the harness (never clicked there: it would go back in its own folder).
  void openHarnessDialog() {
    harness_->state.goBackDialogRequest = true;
    harness_->frames(3);
  }

  void showNotice(const std::string& notice, const std::string& ui, const std::string& shotName) {
    const fs::path file = root_ / ".quillon" / "notice.txt";
    writeFile(file, notice);
    auto launcher = startInstalled(ui);
    ASSERT_TRUE(launcher->started());
    const Window window = waitForHomeScreen(*launcher);
    ASSERT_NE(window, 0u);
    shoot(window, shotName);
    EXPECT_FALSE(fs::exists(file)) << "said once";
    x11::sendCloseRequest(display_, window);
    EXPECT_TRUE(launcher->waitForExit(30));
  }

  fs::path harnessRecords_;
  std::unique_ptr<UiHarness> harness_;
  float scale_ = 1.0f;
  bool gameMode_ = false;
};

TEST_F(InstalledFolderScreens, DesktopNoticesThenGoingBack) {
  showNotice("installed\n1.1\n", "", "installed_notice_installed");
  showNotice("updated\n1.1\n", "", "installed_notice_updated");
  showNotice("rolled-back\n1.2\nit did not open its window within 30 s\n", "", "installed_notice_rolled_back");

  auto launcher = startInstalled("");
  ASSERT_TRUE(launcher->started());
  x11::Picture shot;
  Window window = waitForHomeScreen(*launcher, &shot);
  ASSERT_NE(window, 0u);
  makeHarness(shot);
  ASSERT_TRUE(openAdvanced(window));
  shoot(window, "installed_advanced_version");
  const std::string goBack = ui::iconLabel(kIconRotateLeft, "Go back to 1.0");
  ASSERT_TRUE(clickItem(window, goBack));
  shoot(window, "installed_go_back_dialog");
  openHarnessDialog();
  ASSERT_TRUE(clickItem(window, ui::iconLabel(kIconRotateLeft, "Go back and restart")));

  // The launcher quits and the kept version starts through the folder's link.
  EXPECT_TRUE(launcher->waitForExit(30));
  EXPECT_EQ(linkTarget(root_ / ".quillon" / "current"), "versions/1.0");
  EXPECT_EQ(linkTarget(root_ / ".quillon" / "previous"), "versions/1.1");
  EXPECT_EQ(readFile(root_ / ".quillon" / "skip_version.txt"), "1.1\n");
  window = 0;
  ASSERT_TRUE(testing_support::waitFor([&] { return (window = x11::findWindow(display_, e2e::kWindowTitle, true)); },
                                       60))
      << "the earlier version did not open its window";
  rest(window);
  ASSERT_TRUE(clickItem(window, ui::kSettingsTabs[kAdvanced].label));
  shoot(window, "installed_after_going_back");
  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(testing_support::waitFor([&] { return x11::findWindow(display_, e2e::kWindowTitle, true) == 0; }, 30));
}

// Game Mode fills the 1280 x 800 screen at UI scale 1.25; the dialog answers the gamepad.
TEST_F(InstalledFolderScreens, GameModeRollbackAndDialog) {
  scale_ = 1.25f;
  gameMode_ = true;
  showNotice("rolled-back\n1.2\nit exited with code 127\n", "gamescope", "installed_gamemode_rolled_back");
  auto launcher = startInstalled("gamescope");
  ASSERT_TRUE(launcher->started());
  x11::Picture shot;
  const Window window = waitForHomeScreen(*launcher, &shot);
  ASSERT_NE(window, 0u);
  makeHarness(shot);
  ASSERT_TRUE(openAdvanced(window));
  shoot(window, "installed_gamemode_advanced_version");
  ASSERT_TRUE(clickItem(window, ui::iconLabel(kIconRotateLeft, "Go back to 1.0")));
  shoot(window, "installed_gamemode_go_back_dialog");

  // In the harness: the dialog takes the gamepad's focus, and B closes it.
  openHarnessDialog();
  EXPECT_TRUE(harness_->popupOpen("Go back to an earlier version"));
  harness_->pressPad(kPadB);
  harness_->frames(2);
  EXPECT_FALSE(harness_->popupOpen("Go back to an earlier version"));

  openHarnessDialog();
  ASSERT_TRUE(clickItem(window, "Cancel"));
  EXPECT_EQ(linkTarget(root_ / ".quillon" / "current"), "versions/1.1") << "Cancel changes nothing";
  x11::sendCloseRequest(display_, window);
  EXPECT_TRUE(launcher->waitForExit(30));
}

}  // namespace
