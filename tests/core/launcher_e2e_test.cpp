// The built launcher in a real X server: copied into a temporary launcher
// folder with a prepared launcher.ini, looked at through a screenshot, closed
// through the window manager's close request, and the settings file it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>

#include "build_update/update_download.h"
#include "build_update/update_info.h"
#include "core/home_logic.h"
#include "support/http_server.h"
#include "support/minisign.h"
#include "support/temp_folder.h"
#include "support/programs.h"
#include "ui_harness.h"
#include "widgets/icons.h"
#include "launcher_screen.h"

using namespace launcher;

extern char** environ;

namespace fs = std::filesystem;
using testing_support::HttpServer;
using testing_support::makeMinisignKey;
using testing_support::MinisignKey;
using testing_support::minisignFile;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

using testing_support::waitFor;

using e2e::kWindowTitle;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes screenshots of the window until at least `least` pixels are within 3
// (or `tolerance`) of the colour, or the time is up; false when a grab failed.
bool grabUntil(Display* display, Window window, x11::Picture& shot, int r, int g, int b, int least,
               double seconds, int tolerance = 3) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!x11::grab(display, window, shot)) return false;
  } while (shot.count(r, g, b, tolerance) < least && std::chrono::steady_clock::now() < deadline);
  return true;
}

class LauncherEndToEnd : public e2e::LauncherScreenTest {
 protected:
  // The launcher's window once its home screen's main button shows and the
  // picture has settled; `shot` is that picture.
  void waitForHomeScreen(LauncherProcess& launcher, Window& window, x11::Picture& shot) {
    window = LauncherScreenTest::waitForHomeScreen(launcher, &shot);
    ASSERT_NE(window, 0u) << "the launcher window never showed its home screen";
  }

  // The window, a screenshot of it saved beside the test binaries, then closed.
  void runAndClose(const std::string& uiOverride, const std::string& shotName, x11::Picture& shot,
                   XWindowAttributes& attributes, long* iconSize = nullptr) {
    LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), uiOverride);
    ASSERT_TRUE(launcher.started());
    Window window = 0;
    // The picture once the layout has settled.
    ASSERT_NO_FATAL_FAILURE(waitForHomeScreen(launcher, window, shot));
    ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
    if (iconSize) *iconSize = windowIconSize(window);
    x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + shotName);

    x11::sendCloseRequest(display_, window);
    ASSERT_TRUE(launcher.waitForExit(30)) << "the close request did not end the launcher";
    ASSERT_TRUE(WIFEXITED(launcher.status()));
    EXPECT_EQ(WEXITSTATUS(launcher.status()), 0);
  }

  // Width of the first image of the window's _NET_WM_ICON (width, height, pixels...), or 0.
  long windowIconSize(Window window) {
    const Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    long size = 0;
    if (XGetWindowProperty(display_, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items, &remaining,
                           &data) == Success && data && items == 2) {
      const long* values = reinterpret_cast<const long*>(data);
      if (values[0] == values[1]) size = values[0];
    }
    if (data) XFree(data);
    return size;
  }

};

TEST_F(LauncherEndToEnd, ShowsTheHomeScreenAndSavesNormalisedSettingsOnClose) {
  std::ofstream(folder_ / "launcher.ini") << "; written by hand\r\n"
                                             "ELF = /nowhere/SLES_246.80\r\n"
                                             "renderer = GPU\n"
                                             "scale = 9\n"
                                             "fullscreen = Yes\n"
                                             "window = 1920x 1080\n"
                                             "aspect = 16:9\n"
                                             "volume = 150\n"
                                             "[section]\n"
                                             "a line without an equals sign\n"
                                             "volume = 70 ; loud\n"
                                             "net_delay = 0\n"
                                             "net_name =   Ada  \n"
                                             "glyphs=xbox\n"
                                             "unknown_key = kept nowhere\n";
  x11::Picture shot;
  XWindowAttributes attributes;
  long iconSize = 0;
  runAndClose("", "launcher_desktop.png", shot, attributes, &iconSize);
  if (HasFatalFailure()) return;

  EXPECT_EQ(iconSize, 256) << "the window carries the 256 x 256 icon";
  EXPECT_EQ(attributes.width, 820);
  EXPECT_EQ(attributes.height, 640);
  const int pixels = shot.width * shot.height;
  EXPECT_GT(shot.count(22, 25, 29, 2), pixels / 10) << "the dark background";
  EXPECT_GT(shot.count(120, 230, 120, 3), 20) << "the gem's light facet";
  EXPECT_GT(shot.count(35, 125, 50, 3), 20) << "the gem's dark facet";
  EXPECT_GT(shot.count(84, 199, 92, 3), 500) << "the accent green of the main button";

  EXPECT_EQ(readFile(folder_ / "launcher.ini"),
            "; Quillon launcher settings (written by QuillonLauncher.exe)\n"
            "elf = /nowhere/SLES_246.80\n"
            "renderer = auto\n"
            "scale = 4\n"
            "fullscreen = true\n"
            "window = 1920x1080\n"
            "aspect = 16:9\n"
            "filter = sharp\n"
            "vsync = true\n"
            "framegen = true\n"
            "interlace = sharp\n"
            "hd_textures = true\n"
            "branding = true\n"
            "glyphs = xbox\n"
            "audio = true\n"
            "volume = 70\n"
            "rumble = true\n"
            "steam_input = false\n"
            "mods = true\n"
            "fps60 = false\n"
            "show_console = false\n"
            "net_mode = off\n"
            "net_name = Ada\n"
            "net_code = \n"
            "net_delay = 1\n"
            "deck_scale = false\n"
            "language = \n");
}

TEST_F(LauncherEndToEnd, CouchLayoutCoversTheScreen) {
  x11::Picture shot;
  XWindowAttributes attributes;
  runAndClose("couch", "launcher_couch.png", shot, attributes);
  if (HasFatalFailure()) return;
  const Screen* screen = DefaultScreenOfDisplay(display_);
  EXPECT_EQ(attributes.width, WidthOfScreen(screen));
  EXPECT_EQ(attributes.height, HeightOfScreen(screen));
  EXPECT_GT(shot.count(120, 230, 120, 3), 40) << "the gem, drawn larger";
}

// Settings that cannot be read never stop the start: garbage bytes in
// launcher.ini, or a folder where the file should be (which also cannot be
// written at exit).
TEST_F(LauncherEndToEnd, StartsWithUnreadableSettings) {
  {
    std::ofstream garbage(folder_ / "launcher.ini", std::ios::binary);
    for (int i = 0; i < 4096; ++i) garbage.put(static_cast<char>((i * 7919) & 0xFF));
  }
  x11::Picture shot;
  XWindowAttributes attributes;
  runAndClose("", "launcher_garbage_ini.png", shot, attributes);
  if (HasFatalFailure()) return;
  EXPECT_NE(readFile(folder_ / "launcher.ini").find("renderer = auto\n"), std::string::npos);

  fs::remove(folder_ / "launcher.ini");
  fs::create_directory(folder_ / "launcher.ini");
  runAndClose("", "launcher_ini_is_a_folder.png", shot, attributes);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(fs::is_directory(folder_ / "launcher.ini"));
  EXPECT_GT(shot.count(84, 199, 92, 3), 500) << "the home screen was drawn";
}

// The loop sleeps while nothing changes; a click that arrives then must still
// be drawn. The pointer rests on the Graphics tab first (its hover is drawn and
// the picture settles), then the button is pressed and released: the picture
// changes once more, to the Graphics page, and settles there.
TEST_F(LauncherEndToEnd, AClickWhileTheLoopSleepsIsDrawn) {
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "");
  ASSERT_TRUE(launcher.started());
  Window window = 0;
  x11::Picture shot;
  ASSERT_NO_FATAL_FAILURE(waitForHomeScreen(launcher, window, shot));

  x11::movePointer(display_, window, 150, 82);  // the Graphics tab, second in the row
  ASSERT_TRUE(x11::waitUntilStill(display_, window, 1.0, 30)) << "the launcher never stopped drawing changes";
  const unsigned long long before = x11::pictureDigest(display_, window);
  x11::leftButton(display_, true);
  x11::leftButton(display_, false);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  unsigned long long after = before;
  while (after == before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    after = x11::pictureDigest(display_, window);
  }
  EXPECT_NE(after, before) << "the click was not drawn within 10 s";
  ASSERT_TRUE(x11::waitUntilStill(display_, window, 1.0, 30));
  EXPECT_NE(x11::pictureDigest(display_, window), before) << "the picture went back: the tab did not change";
  ASSERT_TRUE(x11::grab(display_, window, shot));
  x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/launcher_click_while_asleep.png");

  x11::sendCloseRequest(display_, window);
  ASSERT_TRUE(launcher.waitForExit(30)) << "a close request while asleep ends the launcher";
}

// A frame whose picture is already on screen is not drawn again; but a window
// laid over the launcher and taken away again leaves a hole in it (the X server
// keeps no copy of what was covered), and the launcher must draw over it
// though nothing in its picture changed.
TEST_F(LauncherEndToEnd, AWindowTakenAwayFromAboveIsDrawnOver) {
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "");
  ASSERT_TRUE(launcher.started());
  Window window = 0;
  x11::Picture shot;
  ASSERT_NO_FATAL_FAILURE(waitForHomeScreen(launcher, window, shot));
  ASSERT_TRUE(x11::waitUntilStill(display_, window, 1.0, 30));
  const unsigned long long before = x11::pictureDigest(display_, window);

  // A red window over the launcher's middle, outside any window manager's care.
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(display_, window, attributes.root, 0, 0, &x, &y, &child);
  XSetWindowAttributes cover;
  cover.override_redirect = True;
  cover.background_pixel = 0xff0000;
  const Window over = XCreateWindow(display_, attributes.root, x + 100, y + 100, 400, 300, 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &cover);
  XMapRaised(display_, over);
  XSync(display_, False);
  // The screen as it shows (a grab of the launcher's own window need not show
  // what covers it).
  x11::Picture screen;
  ASSERT_TRUE(grabUntil(display_, attributes.root, screen, 255, 0, 0, 100000, 10));
  ASSERT_GE(screen.count(255, 0, 0, 3), 100000) << "the red window never showed";
  XDestroyWindow(display_, over);
  XSync(display_, False);

  ASSERT_TRUE(x11::settledPicture(display_, attributes.root, screen));
  x11::writePng(screen, std::string(QLN_SHOT_DIR) + "/launcher_uncovered.png");
  EXPECT_EQ(screen.count(255, 0, 0, 3), 0) << "the uncovered part was not drawn again";
  EXPECT_EQ(x11::pictureDigest(display_, window), before) << "the picture is not the one before";

  x11::sendCloseRequest(display_, window);
  ASSERT_TRUE(launcher.waitForExit(30));
}

// The centre of a widget as the launcher draws it at scale 1 in an 820 x 640
// window, found by drawing the same state in the in-process harness.
ImVec2 widgetCentre(UiHarness& ui, const std::string& label) {
  const ui_hooks::Item* item = ui.find(label);
  if (!item) return ImVec2(-1, -1);
  return ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2);
}

// A release description of version 2.0 with its setup and the setup's signature.
std::string releaseJson(const std::string& setupUrl, uint64_t size) {
  return R"({"tag_name": "v2.0", "assets": [{"size": )" + std::to_string(size) + R"(, "browser_download_url": ")" +
         setupUrl + R"("}, {"size": 1, "browser_download_url": ")" + setupUrl + R"(.minisig"}]})";
}

// The update in a real window: a newer release served on 127.0.0.1 is offered,
// downloaded from a slow server while the bar shows, then the setup is started
// and the launcher quits with its settings written. The launcher is the one
// that carries the build's test key, which signed the setup.
TEST_F(LauncherEndToEnd, UpdateIsOfferedDownloadedAndHandedOff) {
  fs::copy_file(QLN_TESTKEY_LAUNCHER, folder_ / "QuillonLauncher", fs::copy_options::overwrite_existing);
  TempFolder site;
  const fs::path marker = site / "setup_ran.txt";
  const std::string setup = "#!/bin/sh\necho started > '" + marker.string() + "'\n" + std::string(300000, '#') + "\n";
  writeFile(site / "Quillon-2.0-linux-x86_64.run", setup);
  const MinisignKey testKey{fs::path(QLN_TEST_KEY_DIR) / "minisign.pub", fs::path(QLN_TEST_KEY_DIR) / "minisign.key"};
  ASSERT_TRUE(minisignFile(testKey, site / "Quillon-2.0-linux-x86_64.run"));
  HttpServer server(QLN_HTTP_SERVER, site.path());
  ASSERT_TRUE(server.ok());
  writeFile(site / "latest.json", releaseJson(server.url("slow/Quillon-2.0-linux-x86_64.run"), setup.size()));
  writeFile(folder_ / "version.txt", "1.4.2\n");
  fs::copy_file(QLN_STANDIN_GAME, folder_ / "ps2EntryRunner");
  TempFolder tmp;

  // Where the bottom bar's Update button and the dialog's Update button are.
  UiHarness ui;
  ui.facts.update = UpdateState::Available;
  ui.info.publish(UpdateState::Available);
  ui.info.latestVersion = "2.0";
  ui.info.installedVersion = "1.4.2";
  ui.info.downloadSize = setup.size();
  ui.state.statusText = kGameFilesNotFound;  // above the Available line
  ui.state.statusIsError = true;
  ui.frame();
  const ImVec2 barButton = widgetCentre(ui, "Update");
  ASSERT_TRUE(ui.click("Update"));
  ui.frame();
  const ImVec2 dialogButton = widgetCentre(ui, std::string(kIconDownload) + "  Update");
  ASSERT_GT(dialogButton.x, 0);

  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "",
                           {"QUILLON_RELEASES_URL=" + server.url("latest.json"), "TMPDIR=" + tmp.path().string()});
  ASSERT_TRUE(launcher.started());
  const Window window = waitForWindow(launcher, 60);
  ASSERT_NE(window, 0u);
  x11::Picture shot;
  // The Available line is drawn in the accent green next to the main button's.
  ASSERT_TRUE(grabUntil(display_, window, shot, 84, 199, 92, 3000, 60));
  x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/update_available.png");

  x11::click(display_, window, static_cast<int>(barButton.x), static_cast<int>(barButton.y));
  ASSERT_TRUE(x11::settledPicture(display_, window, shot));
  x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/update_dialog.png");
  // The click waits for the download's first picture; the launcher may be gone soon after.
  x11::click(display_, window, static_cast<int>(dialogButton.x), static_cast<int>(dialogButton.y));
  if (x11::grab(display_, window, shot)) x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/update_downloading.png");

  ASSERT_TRUE(launcher.waitForExit(60)) << "the launcher quits once the setup has started";
  EXPECT_TRUE(WIFEXITED(launcher.status()) && WEXITSTATUS(launcher.status()) == 0);
  EXPECT_TRUE(fs::exists(folder_ / "launcher.ini")) << "settings written as on any exit";
  const auto ran = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < ran) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(marker)) << "the downloaded setup ran";
}

// ---------------------------------------------------------------------------
// The bottom bar's stuck states, in both layouts
// ---------------------------------------------------------------------------

struct Layout {
  const char* name;
  const char* uiOverride;  // QUILLON_LAUNCHER_UI
  float scale;             // the UI scale the launcher picks on the 1280 x 800 test screen
  bool gameMode;
};
const Layout kLayouts[] = {{"desktop", "", 1.0f, false}, {"gamemode", "gamescope", 1.25f, true}};

// The centre of the item labelled `label` in the harness, at the window's size
// and scale, after `set` has put the harness in the state the window is in.
ImVec2 itemCentre(const Layout& layout, const XWindowAttributes& window, const std::function<void(UiHarness&)>& set,
                  const std::string& label) {
  UiHarness ui(layout.scale, ImVec2(static_cast<float>(window.width), static_cast<float>(window.height)));
  ui.state.gameMode = ui.state.couchMode = layout.gameMode;
  set(ui);
  ui.frames(2);
  return widgetCentre(ui, label);
}

void offerIn(UiHarness& ui) {
  ui.info.latestVersion = "2.0";
  ui.info.installedVersion = "1.4.2";
  ui.info.publish(UpdateState::Available);
  ui.facts.update = UpdateState::Available;
}

void gameFilesMissingIn(UiHarness& ui) {
  ui.state.statusText = kGameFilesNotFound;
  ui.state.statusIsError = true;
}

// The centre of `label` in the update dialog, opened as the player opens it:
// a click on the bar's `opener`.
ImVec2 dialogItemCentre(const Layout& layout, const XWindowAttributes& window,
                        const std::function<void(UiHarness&)>& set, const std::string& opener,
                        const std::string& label) {
  UiHarness ui(layout.scale, ImVec2(static_cast<float>(window.width), static_cast<float>(window.height)));
  ui.state.gameMode = ui.state.couchMode = layout.gameMode;
  set(ui);
  ui.frames(2);
  if (!ui.click(opener)) return ImVec2(-1, -1);
  ui.frames(2);
  return widgetCentre(ui, label);
}

// The tools the launcher runs (curl, wget) that are still its children.
int fetchChildren(pid_t launcher) {
  int found = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = readFile(entry.path() / "stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    if (parent == launcher && (comm == "curl" || comm == "wget")) ++found;
  }
  return found;
}

// Our private download folders left in `tmp`.
int downloadFolders(const fs::path& tmp) {
  int found = 0;
  for (const auto& entry : fs::directory_iterator(tmp)) {
    found += entry.path().filename().string().rfind(kUpdateFolderPrefix, 0) == 0 ? 1 : 0;
  }
  return found;
}


// The accent green of the main button; a modal dialog dims it.
constexpr int kGreen[3] = {84, 199, 92};
constexpr int kAmberPixel[3] = {250, 184, 77};

class BottomBarEndToEnd : public LauncherEndToEnd {
 protected:
  // Starts the launcher with the game built (the stand-in) and a newer
  // release served from `site`, whose setup lies at `downloadPath`.
  void start(const Layout& layout, const std::string& downloadPath, bool withGameFiles) {
    writeFile(site_ / "latest.json", releaseJson(server_http_->url(downloadPath), kSetupSize));
    writeFile(folder_ / "version.txt", "1.4.2\n");
    fs::copy_file(QLN_STANDIN_GAME, folder_ / "ps2EntryRunner", fs::copy_options::overwrite_existing);
    if (withGameFiles) {
      fs::create_directories(folder_ / "extracted");
      std::ofstream(folder_ / "extracted" / "SLES_246.80", std::ios::binary) << "\x7f" "ELF stand-in";
    }
    launcher_ = std::make_unique<LauncherProcess>(
        folder_ / "QuillonLauncher", displayName(), layout.uiOverride,
        std::vector<std::string>{"QUILLON_RELEASES_URL=" + server_http_->url("latest.json"),
                                 "TMPDIR=" + tmp_.path().string(), "QUILLON_HTTP_STALL_SECONDS=120"});
    ASSERT_TRUE(launcher_->started());
    window_ = waitForWindow(*launcher_, 60);
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(grabUntil(display_, window_, shot_, kGreen[0], kGreen[1], kGreen[2], 500, 60));
    ASSERT_TRUE(x11::settledPicture(display_, window_, shot_));
    ASSERT_TRUE(XGetWindowAttributes(display_, window_, &attributes_));
    greenUndimmed_ = shot_.count(kGreen[0], kGreen[1], kGreen[2], 3);
  }

  void TearDown() override {
    if (launcher_ && window_) {
      x11::sendCloseRequest(display_, window_);
      EXPECT_TRUE(launcher_->waitForExit(30));
    }
    launcher_.reset();
    LauncherEndToEnd::TearDown();
  }

  void click(ImVec2 at) {
    ASSERT_GT(at.x, 0) << "no such item in the harness";
    x11::click(display_, window_, static_cast<int>(at.x), static_cast<int>(at.y));
  }

  // A modal dialog dims the window (fading in): the main button's green all but goes.
  bool dialogShown() {
    return waitFor([&] {
      return x11::grab(display_, window_, shot_) &&
             shot_.count(kGreen[0], kGreen[1], kGreen[2], 3) < greenUndimmed_ / 4;
    }, 1.5);
  }
  bool dialogGone() {
    return waitFor([&] {
      return x11::grab(display_, window_, shot_) &&
             shot_.count(kGreen[0], kGreen[1], kGreen[2], 3) > greenUndimmed_ * 3 / 4;
    }, 3);
  }

  // Clicks the bar's offer button until the update dialog opens (the check
  // may still be on its way when the window first shows).
  bool openUpdateDialog(const ImVec2& button) {
    return waitFor([&] {
      x11::click(display_, window_, static_cast<int>(button.x), static_cast<int>(button.y));
      return dialogShown();
    }, 30);
  }

  // The picture once the last frames are drawn (an idle loop draws its last
  // frame of a change a little later).
  void save(const Layout& layout, const std::string& name) {
    ASSERT_TRUE(x11::settledPicture(display_, window_, shot_));
    x11::writePng(shot_, std::string(QLN_SHOT_DIR) + "/bar_" + layout.name + "_" + name + ".png");
  }

  static constexpr size_t kSetupSize = 512 * 1024;
  TempFolder site_;
  TempFolder tmp_;
  std::unique_ptr<HttpServer> server_http_ = std::make_unique<HttpServer>(QLN_HTTP_SERVER, site_.path());
  std::unique_ptr<LauncherProcess> launcher_;
  Window window_ = 0;
  XWindowAttributes attributes_{};
  x11::Picture shot_;
  int greenUndimmed_ = 0;
};

// The start-up error "Game files not found" stays in sight while the update is
// offered, and the offer's button works beside it. The download then stalls;
// Cancel stops the tool, removes the partial file and its folder, and brings
// the offer back with no error, the start-up error still in sight.
TEST_F(BottomBarEndToEnd, ErrorBesideTheOfferAndACancelledDownload) {
  ASSERT_TRUE(server_http_->ok());
  writeFile(site_ / "Quillon-2.0-linux-x86_64.run", std::string(kSetupSize, '#'));
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    if (layout.gameMode) {
      // The same folder, now in the other layout.
      x11::sendCloseRequest(display_, window_);
      ASSERT_TRUE(launcher_->waitForExit(30));
      window_ = 0;
    }
    start(layout, "stall/Quillon-2.0-linux-x86_64.run", false);
    auto errorAndOffer = [](UiHarness& ui) {
      gameFilesMissingIn(ui);
      offerIn(ui);
    };
    const ImVec2 update = itemCentre(layout, attributes_, errorAndOffer, "Update");
    ASSERT_TRUE(openUpdateDialog(update)) << "the offer's Update button opens the dialog";
    const ImVec2 notNow = dialogItemCentre(layout, attributes_, errorAndOffer, "Update", "Not now");
    click(notNow);
    ASSERT_TRUE(dialogGone());
    save(layout, "error_with_offer");
    const int amber = shot_.count(kAmberPixel[0], kAmberPixel[1], kAmberPixel[2], 10);
    EXPECT_GT(amber, 40) << "the error stays in sight beside the offer";

    // Update, from the dialog: the download starts and stalls half way.
    ASSERT_TRUE(openUpdateDialog(update));
    const ImVec2 dialogUpdate =
        dialogItemCentre(layout, attributes_, errorAndOffer, "Update", std::string(kIconDownload) + "  Update");
    click(dialogUpdate);
    const pid_t pid = launcher_->pid();
    ASSERT_TRUE(waitFor([&] { return fetchChildren(pid) == 1 && downloadFolders(tmp_.path()) == 1; }, 20))
        << "the download runs";
    save(layout, "downloading_with_cancel");

    const ImVec2 cancel = itemCentre(layout, attributes_, [](UiHarness& ui) {
      ui.info.latestVersion = "2.0";
      ui.info.publish(UpdateState::Downloading);
      ui.facts.update = UpdateState::Downloading;
    }, "Cancel");
    click(cancel);
    EXPECT_TRUE(waitFor([&] { return fetchChildren(pid) == 0; }, 10)) << "Cancel stops the tool";
    EXPECT_TRUE(waitFor([&] { return downloadFolders(tmp_.path()) == 0; }, 10))
        << "the partial file and its folder are gone";
    save(layout, "after_cancel");
    const int amberAfter = shot_.count(kAmberPixel[0], kAmberPixel[1], kAmberPixel[2], 10);
    EXPECT_GT(amberAfter, 40) << "the start-up error is still in sight";
    EXPECT_LT(amberAfter, amber * 3 / 2) << "and no download failure was added";
    EXPECT_TRUE(openUpdateDialog(update)) << "the offer is back";
    click(notNow);
    EXPECT_TRUE(dialogGone());
    EXPECT_TRUE(launcher_->running());
  }
}

// A failed download from a long address: "Update failed: Cannot download "
// and the address, shortened to fit, with Retry inside the window, where the
// mouse reaches it; Retry opens the update dialog again.
TEST_F(BottomBarEndToEnd, LongFailureTextKeepsRetryInReach) {
  ASSERT_TRUE(server_http_->ok());
  const std::string missing =
      "missing/Harrowgate/Quillon/releases/download/v2.0.0-final-release-candidate/Quillon-2.0-linux-x86_64.run";
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    if (layout.gameMode) {
      x11::sendCloseRequest(display_, window_);
      ASSERT_TRUE(launcher_->waitForExit(30));
      window_ = 0;
    }
    start(layout, missing, true);
    const ImVec2 update = itemCentre(layout, attributes_, offerIn, "Update");
    ASSERT_TRUE(openUpdateDialog(update));
    const ImVec2 dialogUpdate =
        dialogItemCentre(layout, attributes_, offerIn, "Update", std::string(kIconDownload) + "  Update");
    click(dialogUpdate);
    ASSERT_TRUE(dialogGone());
    auto failed = [&](UiHarness& ui) {
      offerIn(ui);
      ui.info.downloadError = "Cannot download " + server_http_->url(missing);
      ui.facts.downloadFailed = true;
    };
    UiHarness check(layout.scale, ImVec2(static_cast<float>(attributes_.width), static_cast<float>(attributes_.height)));
    failed(check);
    check.frames(2);
    const ui_hooks::Item* retry = check.find("Retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_LE(retry->max.x, attributes_.width) << "Retry lies inside the window";
    // Wait for the failure line (amber), then Retry.
    ASSERT_TRUE(grabUntil(display_, window_, shot_, kAmberPixel[0], kAmberPixel[1], kAmberPixel[2], 40, 30, 10));
    save(layout, "long_failure");
    EXPECT_EQ(downloadFolders(tmp_.path()), 0);
    if (const ui_hooks::Item* text = check.find("##offer")) {
      // Shortened: the whole address in the tooltip under the pointer.
      x11::scroll(display_, window_, static_cast<int>((text->min.x + text->max.x) / 2),
                  static_cast<int>((text->min.y + text->max.y) / 2), 0);
      save(layout, "long_failure_tooltip");
      x11::scroll(display_, window_, 4, 4, 0);
    }
    ASSERT_TRUE(openUpdateDialog(itemCentre(layout, attributes_, failed, "Retry"))) << "Retry opens the dialog";
    save(layout, "long_failure_retry_dialog");
  }
}

// A setup signed by a key other than the release key the launcher carries:
// the download is refused, the bar says why in amber with Retry in reach (the
// whole text in a tooltip when it is shortened), nothing stays in the
// temporary folder and nothing is started.
TEST_F(BottomBarEndToEnd, SetupSignedByAnotherKeyIsRefused) {
  ASSERT_TRUE(server_http_->ok());
  const fs::path marker = site_ / "setup_ran.txt";
  std::string setup = "#!/bin/sh\necho started > '" + marker.string() + "'\nexit 0\n";
  setup.resize(kSetupSize, '#');
  writeFile(site_ / "Quillon-2.0-linux-x86_64.run", setup);
  TempFolder keys;
  MinisignKey other;
  ASSERT_TRUE(makeMinisignKey(keys.path(), "other", other));
  ASSERT_TRUE(minisignFile(other, site_ / "Quillon-2.0-linux-x86_64.run"));
  auto refused = [](UiHarness& ui) {
    offerIn(ui);
    ui.info.downloadError = kUnsignedDownload;
    ui.facts.downloadFailed = true;
  };
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    if (layout.gameMode) {
      x11::sendCloseRequest(display_, window_);
      ASSERT_TRUE(launcher_->waitForExit(30));
      window_ = 0;
    }
    start(layout, "Quillon-2.0-linux-x86_64.run", true);
    ASSERT_TRUE(openUpdateDialog(itemCentre(layout, attributes_, offerIn, "Update")));
    click(dialogItemCentre(layout, attributes_, offerIn, "Update", std::string(kIconDownload) + "  Update"));
    ASSERT_TRUE(dialogGone());
    ASSERT_TRUE(grabUntil(display_, window_, shot_, kAmberPixel[0], kAmberPixel[1], kAmberPixel[2], 40, 30, 10))
        << "the refusal shows";
    save(layout, "unsigned_refused");
    EXPECT_EQ(downloadFolders(tmp_.path()), 0) << "the refused setup is gone";
    EXPECT_FALSE(fs::exists(marker)) << "and was never started";
    EXPECT_TRUE(launcher_->running());

    UiHarness check(layout.scale, ImVec2(static_cast<float>(attributes_.width), static_cast<float>(attributes_.height)));
    check.state.gameMode = check.state.couchMode = layout.gameMode;
    refused(check);
    check.frames(2);
    const ui_hooks::Item* retry = check.find("Retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_LE(retry->max.x, attributes_.width) << "Retry lies inside the window";
    if (const ui_hooks::Item* text = check.find("##offer")) {
      x11::scroll(display_, window_, static_cast<int>((text->min.x + text->max.x) / 2),
                  static_cast<int>((text->min.y + text->max.y) / 2), 0);
      save(layout, "unsigned_refused_tooltip");
      x11::scroll(display_, window_, 4, 4, 0);
    }
    ASSERT_TRUE(openUpdateDialog(itemCentre(layout, attributes_, refused, "Retry"))) << "Retry opens the dialog";
    click(dialogItemCentre(layout, attributes_, refused, "Retry", "Not now"));
    EXPECT_TRUE(dialogGone());
  }
}

// Play in a real window: the stand-in game runs while the launcher window is
// hidden, then crashes; the launcher comes back and says so.
TEST_F(LauncherEndToEnd, PlayHidesTheWindowAndReportsACrash) {
  fs::copy_file(QLN_STANDIN_GAME, folder_ / "ps2EntryRunner");
  fs::create_directories(folder_ / "extracted");
  std::ofstream(folder_ / "extracted" / "SLES_246.80", std::ios::binary) << "\x7f" "ELF stand-in";
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "",
                           {"QUILLON_STANDIN_EXIT=signal:11", "QUILLON_STANDIN_SECONDS=2"});
  ASSERT_TRUE(launcher.started());
  Window window = 0;
  x11::Picture shot;
  ASSERT_NO_FATAL_FAILURE(waitForHomeScreen(launcher, window, shot));

  // The main button sits in the bottom right corner: 9 font sizes wide, 2.2 high.
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
  x11::click(display_, window, attributes.width - 20 - 76, attributes.height - 16 - 19);

  const auto hiddenBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (x11::findWindow(display_, kWindowTitle, true) && std::chrono::steady_clock::now() < hiddenBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(x11::findWindow(display_, kWindowTitle, true), 0u) << "the window is hidden while the game runs";
  window = waitForWindow(launcher, 30);
  ASSERT_NE(window, 0u) << "the window came back after the game";

  ASSERT_TRUE(grabUntil(display_, window, shot, 250, 184, 77, 40, 30, 10));
  x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/launcher_after_crash.png");
  EXPECT_GT(shot.count(250, 184, 77, 10), 40) << "the amber error status";

  std::ifstream log(folder_ / "run_log.txt");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("stand-in: ending by signal 11"), std::string::npos) << text.str();

  x11::sendCloseRequest(display_, window);
  ASSERT_TRUE(launcher.waitForExit(30));
}

// A build goes on when the launcher closes. The launcher started afterwards,
// in either layout, finds it, shows BUILDING with its step and percentage
// instead of offering a second build, and shows its outcome when it ends.
TEST_F(LauncherEndToEnd, ABuildIsFollowedAcrossRestarts) {
  const fs::path go = folder_ / "go";
  const fs::path runs = folder_ / "runs";
  writeFile(folder_ / "build_game.sh", "#!/bin/sh\necho $$ >> '" + runs.string() +
                                           "'\necho 'STEP Compiling the game'\necho 'PROGRESS 42'\n"
                                           "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\n"
                                           "echo 'error: out of disk space'\nexit 2\n");
  fs::permissions(folder_ / "build_game.sh", fs::perms::owner_all);
  // The game files are found, so amber on the bottom bar can only be the build's outcome.
  fs::create_directories(folder_ / "extracted");
  std::ofstream(folder_ / "extracted" / "SLES_246.80", std::ios::binary) << "\x7f" "ELF stand-in";

  // Where the main button (BUILD GAME here) and the dialog's first button are.
  UiHarness ui;
  ui.facts.gameBuilt = false;
  ui.frame();
  const ui_hooks::Item* build = ui.findContaining("BUILD GAME");
  ASSERT_NE(build, nullptr);
  const ImVec2 mainButton((build->min.x + build->max.x) / 2, (build->min.y + build->max.y) / 2);
  const std::string buildLabel = build->label;
  ASSERT_TRUE(ui.click(buildLabel));
  ui.frame();
  const ImVec2 fast = widgetCentre(ui, "Fast (whole PC)");
  ASSERT_GT(fast.x, 0);

  x11::Picture shot;
  {
    LauncherProcess first(folder_ / "QuillonLauncher", displayName(), "");
    ASSERT_TRUE(first.started());
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(waitForHomeScreen(first, window, shot));
    // BUILD GAME, then "Fast (whole PC)": each click waits until the launcher
    // has drawn it before the pointer moves on (see x11::click).
    x11::click(display_, window, static_cast<int>(mainButton.x), static_cast<int>(mainButton.y));
    x11::click(display_, window, static_cast<int>(fast.x), static_cast<int>(fast.y));
    waitFor([&] { return readFile(folder_ / "build_output.txt").find("PROGRESS 42") != std::string::npos; }, 30);
    ASSERT_NE(readFile(folder_ / "build_status.txt").find("state = running"), std::string::npos);
    x11::sendCloseRequest(display_, window);
    ASSERT_TRUE(first.waitForExit(30));
  }

  struct Layout {
    const char* ui;
    const char* followedShot;
    const char* outcomeShot;  // null: closed while the build still runs
  };
  for (const Layout& layout : {Layout{"couch", "build_followed_couch.png", nullptr},
                               Layout{"", "build_followed_desktop.png", "build_outcome_desktop.png"}}) {
    SCOPED_TRACE(layout.followedShot);
    LauncherProcess again(folder_ / "QuillonLauncher", displayName(), layout.ui);
    ASSERT_TRUE(again.started());
    const Window window = waitForWindow(again, 60);
    ASSERT_NE(window, 0u);
    // The bar fills to 42 % in the accent green; the disabled BUILDING button
    // is a dimmer green.
    ASSERT_TRUE(grabUntil(display_, window, shot, 84, 199, 92, 300, 60));
    ASSERT_TRUE(x11::settledPicture(display_, window, shot));
    x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + layout.followedShot);
    EXPECT_EQ(readFile(folder_ / "build_output.txt"), "STEP Compiling the game\nPROGRESS 42\n")
        << "the output is followed, not emptied by a second build";
    EXPECT_LT(shot.count(250, 184, 77, 10), 10) << "no outcome yet";

    if (layout.outcomeShot) {
      writeFile(go, "");
      // The launcher that followed the build marks its outcome as shown.
      const auto shownBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (readFile(folder_ / "build_status.txt").find("reported = 1") == std::string::npos &&
             std::chrono::steady_clock::now() < shownBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      ASSERT_NE(readFile(folder_ / "build_status.txt").find("reported = 1"), std::string::npos)
          << "the launcher never took the outcome";
      ASSERT_TRUE(grabUntil(display_, window, shot, 250, 184, 77, 40, 60, 10));
      x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + layout.outcomeShot);
      EXPECT_GT(shot.count(250, 184, 77, 10), 40);
    }
    x11::sendCloseRequest(display_, window);
    ASSERT_TRUE(again.waitForExit(30));
  }
  const std::string status = readFile(folder_ / "build_status.txt");
  EXPECT_NE(status.find("state = ended"), std::string::npos) << status;
  EXPECT_NE(status.find("exit_code = 2"), std::string::npos) << status;
  EXPECT_NE(status.find("reported = 1"), std::string::npos) << status;
  const std::string started = readFile(runs);
  EXPECT_EQ(started.find('\n'), started.size() - 1) << "one build ran: " << started;
}

// A game that leaves a helper holding its output (a crash reporter): the
// game's own exit brings the window back with its exit code, while the
// helper's output still goes on into run_log.txt behind it.
TEST_F(LauncherEndToEnd, TheWindowComesBackWhileAHelperOfTheGameKeepsItsOutput) {
  fs::copy_file(QLN_STANDIN_GAME, folder_ / "ps2EntryRunner");
  fs::create_directories(folder_ / "extracted");
  std::ofstream(folder_ / "extracted" / "SLES_246.80", std::ios::binary) << "\x7f" "ELF stand-in";
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), "",
                           {"QUILLON_STANDIN_EXIT=3", "QUILLON_STANDIN_SECONDS=1", "QUILLON_STANDIN_HELPER=25"});
  ASSERT_TRUE(launcher.started());
  Window window = 0;
  x11::Picture shot;
  ASSERT_NO_FATAL_FAILURE(waitForHomeScreen(launcher, window, shot));
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
  x11::click(display_, window, attributes.width - 20 - 76, attributes.height - 16 - 19);

  const fs::path log = folder_ / "run_log.txt";
  const auto hiddenBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (x11::findWindow(display_, kWindowTitle, true) && std::chrono::steady_clock::now() < hiddenBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(x11::findWindow(display_, kWindowTitle, true), 0u) << "the window is hidden while the game runs";
  window = waitForWindow(launcher, 60);
  ASSERT_NE(window, 0u) << "the window came back after the game";
  // The game's last line may reach the log a moment after the window returns.
  const auto loggedBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (readFile(log).find("stand-in: exiting with status 3") == std::string::npos &&
         std::chrono::steady_clock::now() < loggedBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string atReturn = readFile(log);
  EXPECT_NE(atReturn.find("stand-in: exiting with status 3"), std::string::npos) << atReturn;
  EXPECT_EQ(atReturn.find("stand-in helper: done"), std::string::npos)
      << "the window came back only when the helper let go of the output";

  ASSERT_TRUE(grabUntil(display_, window, shot, 250, 184, 77, 40, 30, 10));
  x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/launcher_after_game_with_helper.png");
  EXPECT_GT(shot.count(250, 184, 77, 10), 40) << "the amber error status of exit code 3";

  // The helper's last words still reach the log while the launcher runs on.
  const auto helperBy = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (readFile(log).find("stand-in helper: done") == std::string::npos &&
         std::chrono::steady_clock::now() < helperBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(readFile(log).find("stand-in helper: done"), std::string::npos) << readFile(log);
  EXPECT_TRUE(launcher.running());
  x11::sendCloseRequest(display_, window);
  ASSERT_TRUE(launcher.waitForExit(30));
}

}  // namespace
