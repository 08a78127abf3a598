// "Set up from disc..." in the real launcher under a private Xvfb, with the
// real qln_setup beside it and real ISO images made by genisoimage:
// - the whole road, from "Game files not found" through the launcher's own
//   browser, the setup's bar (held still by stopping qln_setup), BUILD GAME
//   and the build to PLAY and the stand-in game's run;
// - Cancel beside the bar, which stops qln_setup and leaves nothing behind;
// - a file that is no disc image, whose message stands in the bottom bar and
//   in full on the Advanced page.
// Keys drive the launcher where a player's keyboard (or gamepad) can. The
// keyboard has no way to change tabs (the gamepad's shoulder buttons do), so
// the tabs are clicked, where the in-process harness, at the same size and
// scale, finds them. Screenshots land in <build>/screenshots as
// disc_setup_<layout>_<n>_<step>.png, for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/home_logic.h"
#include "launcher_process.h"
#include "pages/disc_setup_pick.h"
#include "pages/pages.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "support/scoped_variable.h"
#include "ui_harness.h"
#include "widgets/ui.h"
#include "launcher_screen.h"

// After our headers: Xlib's macros (Status, None...) would clash with their names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace launcher;

namespace {

using testing_support::writeFile;
using testing_support::readFile;
using testing_support::waitFor;
using x11::tapKey;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::ScopedVariable;

constexpr int kAdvancedTab = 6;
constexpr int kDisplayTab = 0;
// The one large file of the large disc: big enough that the copy takes many
// progress lines, small enough to be made in a moment.
constexpr std::uintmax_t kMovieSize = 128u << 20;
// Down arrows that bring the keyboard's cursor from a page to the bottom bar's
// main button (six on the Display page), with some to spare: the cursor stops
// there.
constexpr int kDownsToTheBar = 10;

// Colours of the theme, as the screenshots show them.
struct Colour {
  int r, g, b, tolerance;
};
Colour themeColour(const ImVec4& c, int tolerance) {
  return {static_cast<int>(std::lround(c.x * 255)), static_cast<int>(std::lround(c.y * 255)),
          static_cast<int>(std::lround(c.z * 255)), tolerance};
}
const Colour kAccent = themeColour(ui::kAccent, 3);                // the main button, the progress bar's fill
const Colour kAccentFocused = themeColour(ui::kAccentHovered, 3);  // the main button under the keys' cursor
const Colour kAmber = themeColour(ui::kAmber, 10);                 // an error status

struct Layout {
  const char* ui;  // QUILLON_LAUNCHER_UI
  const char* name;
  float scale;
  ImVec2 size;
};
// Game Mode fills the 1280 x 800 screen: the UI scale is 800 / 640 = 1.25.
const Layout kDesktop{"", "desktop", 1.0f, ImVec2(820, 640)};
const Layout kGameMode{"gamescope", "gamemode", 1.25f, ImVec2(1280, 800)};



struct Box {
  ImVec2 min, max;
};

ImVec2 centre(const Box& box) { return ImVec2((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2); }

ImVec2 centre(const ui_hooks::Item* item) { return item ? centre(Box{item->min, item->max}) : ImVec2(-1, -1); }

// Pixels of the colour inside the box (window coordinates).
int countIn(const x11::Picture& shot, const Box& box, const Colour& c) {
  int n = 0;
  for (int y = std::max(0, static_cast<int>(box.min.y)); y < std::min(shot.height, static_cast<int>(box.max.y)); ++y) {
    for (int x = std::max(0, static_cast<int>(box.min.x)); x < std::min(shot.width, static_cast<int>(box.max.x)); ++x) {
      const unsigned char* p = &shot.rgb[3 * (static_cast<size_t>(y) * shot.width + x)];
      if (std::abs(p[0] - c.r) <= c.tolerance && std::abs(p[1] - c.g) <= c.tolerance &&
          std::abs(p[2] - c.b) <= c.tolerance) {
        ++n;
      }
    }
  }
  return n;
}

// The two pictures hold the same pixels inside the box.
bool samePixels(const x11::Picture& a, const x11::Picture& b, const Box& box) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = std::max(0, static_cast<int>(box.min.y)); y < std::min(a.height, static_cast<int>(box.max.y)); ++y) {
    const size_t from = 3 * (static_cast<size_t>(y) * a.width + std::max(0, static_cast<int>(box.min.x)));
    const size_t to = 3 * (static_cast<size_t>(y) * a.width + std::min(a.width, static_cast<int>(box.max.x)));
    if (!std::equal(a.rgb.begin() + from, a.rgb.begin() + to, b.rgb.begin() + from)) return false;
  }
  return true;
}

// The last "PROGRESS n" of a progress file; -1 when there is none.
int lastProgress(const std::string& output) {
  int last = -1;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("PROGRESS ", 0) == 0) last = std::atoi(line.c_str() + 9);
  }
  return last;
}

// ---------------------------------------------------------------------------
// qln_setup as a process

fs::path exeOf(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
}

// The parent of a process; 0 when it is gone.
pid_t parentOf(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos ? 0 : std::atoi(stat.c_str() + paren + 4);  // ") S <ppid>"
}

// A process running `tool` whose parent is `parent` (any parent when 0), by
// a walk over /proc; 0 when there is none.
pid_t processOf(const fs::path& tool, pid_t parent) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::atoi(name.c_str());
    if (exeOf(pid) == tool && (parent == 0 || parentOf(pid) == parent)) return pid;
  }
  return 0;
}

pid_t anyProcessOf(const fs::path& tool) { return processOf(tool, 0); }

// The children of a process (started from any of its threads), from the
// kernel's lists; empty when it has none or the lists are not there.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> found;
  const fs::path tasks = "/proc/" + std::to_string(parent) + "/task";
  std::error_code ec;
  for (fs::directory_iterator it(tasks, ec), end; !ec && it != end; it.increment(ec)) {
    std::ifstream children(it->path() / "children");
    for (pid_t pid = 0; children >> pid;) found.push_back(pid);
  }
  return found;
}

// The launcher's qln_setup, running `tool` under the copy's supervisor (a
// child of the launcher); 0 when none. The kernel's lists of children are
// quick to read; without them, the walk over /proc.
pid_t setupChild(pid_t launcher, const fs::path& tool) {
  const fs::path tasks = "/proc/" + std::to_string(launcher) + "/task";
  if (!fs::exists(tasks / std::to_string(launcher) / "children")) {
    const pid_t supervisor = processOf(exeOf(launcher), launcher);
    return supervisor != 0 ? processOf(tool, supervisor) : 0;
  }
  for (const pid_t supervisor : childrenOf(launcher)) {
    for (const pid_t pid : childrenOf(supervisor)) {
      if (exeOf(pid) == tool) return pid;
    }
  }
  return 0;
}

char processState(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

// Stops the process and waits until it is stopped; false when it is gone.
bool stopProcess(pid_t pid) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  return waitFor([&] { const char s = processState(pid); return s == 'T' || s == 't' || s == '?'; }, 5) &&
         processState(pid) != '?';
}

// Watches for the launcher's qln_setup and stops it the moment it appears: a
// small disc is copied in a blink. 0 when none appeared in time.
pid_t catchSetup(pid_t launcher, const fs::path& tool, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (const pid_t pid = setupChild(launcher, tool)) return ::kill(pid, SIGSTOP) == 0 ? pid : 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return 0;
}

// Lets the stopped qln_setup run a moment at a time until its output
// holds a progress line above 0, so that the bar has something to show.
bool stepUntilProgress(pid_t pid, const fs::path& output) {
  if (!stopProcess(pid)) return false;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // Each step lets it run for a moment only (a sleep of its own could last far
  // longer on a loaded machine, long enough for the whole copy), then waits
  // stopped: its lines reach the file by a timer that runs on wall time.
  while (lastProgress(readFile(output)) <= 0) {
    if (Clock::now() > deadline) return false;
    ::kill(pid, SIGCONT);
    const auto step = Clock::now() + std::chrono::microseconds(300);
    while (Clock::now() < step) {
    }
    if (!stopProcess(pid)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// ---------------------------------------------------------------------------
// The fixture: a launcher folder with the launcher, qln_setup, a build script
// and the stand-in game it installs; the disc's files beside it.

class DiscSetupEndToEnd : public e2e::LauncherScreenTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    // A packager's build that accepts only the real disc's executable skips this.
    if (!QLN_SETUP_ACCEPTS_STANDIN) GTEST_SKIP() << "qln_setup does not accept the stand-in SLES_246.80";
    LauncherScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::copy_file(QLN_SETUP_PATH, folder_ / "qln_setup");
    fs::create_directories(folder_ / ".standin");
    fs::copy_file(QLN_STANDIN_GAME, folder_ / ".standin" / "ps2EntryRunner");
    writeBuildScript();
    tool_ = folder_ / "qln_setup";
    fs::create_directories(root_ / "home");
  }

  void TearDown() override {
    // A qln_setup the test stopped must not outlive it, stopped for ever.
    if (!tool_.empty()) {
      for (pid_t pid = anyProcessOf(tool_); pid != 0; pid = anyProcessOf(tool_)) {
        ::kill(pid, SIGKILL);
        ::kill(pid, SIGCONT);
        waitFor([&] { return exeOf(pid) != tool_; }, 5);
      }
    }
    LauncherScreenTest::TearDown();
  }

  // Like the demo's build script, but quick: a few steps, a check that the
  // game files are set up (status 11 without them), then the stand-in game.
  void writeBuildScript() {
    const fs::path script = folder_ / "build_game.sh";
    writeFile(script,
              "#!/bin/sh\n"
              "# The test's stand-in build.\n"
              "here=$(cd \"$(dirname \"$0\")\" && pwd)\n"
              "echo \"Quillon test build ($*)\"\n"
              "if [ ! -f \"$here/extracted/SLES_246.80\" ]; then\n"
              "  echo \"error: no game files in $here/extracted\"\n"
              "  exit 11\n"
              "fi\n"
              "percent=0\n"
              "for step in 'Reading the disc' 'Recompiling the game code' 'Compiling' 'Linking'; do\n"
              "  echo \"STEP $step\"\n"
              "  percent=$((percent + 24))\n"
              "  echo \"PROGRESS $percent\"\n"
              "  sleep 0.1\n"
              "done\n"
              "cp \"$here/.standin/ps2EntryRunner\" \"$here/ps2EntryRunner\" || exit 1\n"
              "chmod 755 \"$here/ps2EntryRunner\"\n"
              "echo 'STEP Done'\n"
              "echo 'PROGRESS 100'\n");
    fs::permissions(script, fs::perms::owner_all);
  }

  // The disc's files in <root>/disc (where the launcher's search never looks)
  // and their ISO image in the launcher folder, where the browser opens.
  void makeDisc(bool large) {
    const fs::path disc = root_ / "disc";
    fs::create_directories(disc / "DATA" / "MAP");
    const testing_support::ProgramRun elf =
        testing_support::runProgram({"bash", std::string(QLN_SOURCE_DIR) + "/scripts/make_standin_elf.sh",
                                     (disc / "SLES_246.80").string()});
    ASSERT_EQ(elf.exitCode, 0) << elf.err;
    writeFile(disc / "SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_246.80;1\r\nVER = 1.00\r\nVMODE = PAL\r\n");
    writeFile(disc / "DATA" / "TEXT.BIN", "the town's signposts and letters\n");
    writeFile(disc / "DATA" / "MAP" / "TOWN.BIN", std::string(5000, 'm'));
    if (large) {
      std::ofstream(disc / "DATA" / "MOVIE.PSS", std::ios::binary) << "opening film";
      fs::resize_file(disc / "DATA" / "MOVIE.PSS", kMovieSize);
    }
    const testing_support::ProgramRun iso = testing_support::runProgram(
        {"genisoimage", "-quiet", "-o", (folder_ / "Hearthmoor.iso").string(), disc.string()});
    ASSERT_EQ(iso.exitCode, 0) << "genisoimage: " << iso.err;
  }

  // The extracted copy holds exactly the disc's files.
  void expectExtractedCopy(bool large) {
    const fs::path disc = root_ / "disc";
    const fs::path extracted = folder_ / "extracted";
    EXPECT_EQ(readFile(extracted / "SLES_246.80"), readFile(disc / "SLES_246.80"));
    EXPECT_EQ(readFile(extracted / "SLES_246.80").size(), 2048u);
    for (const char* file : {"SYSTEM.CNF", "DATA/TEXT.BIN", "DATA/MAP/TOWN.BIN"}) {
      EXPECT_EQ(readFile(extracted / file), readFile(disc / file)) << file;
    }
    std::error_code ec;
    if (large) {
      EXPECT_EQ(fs::file_size(extracted / "DATA" / "MOVIE.PSS", ec), kMovieSize);
    }
    EXPECT_TRUE(fs::is_directory(extracted / "mc0"));
    EXPECT_TRUE(fs::is_directory(extracted / "mc1"));
    EXPECT_FALSE(fs::exists(folder_ / "extracted.partial"));
  }

  // Where the widgets are, from the harness at the window's size and scale,
  // on the home screen the launcher starts with.
  struct Places {
    ImVec2 advancedTab, displayTab, setUpFromDisc;
    Box mainButton;
  };
  Places findPlaces(const Layout& layout) {
    UiHarness harness(layout.scale, layout.size);
    harness.facts.gameBuilt = false;
    harness.facts.buildScriptPresent = true;
    harness.facts.setupToolPresent = true;
    harness.state.statusText = kGameFilesNotFound;
    harness.state.statusIsError = true;
    harness.frames(3);
    Places places;
    places.advancedTab = centre(harness.find(ui::kSettingsTabs[kAdvancedTab].label));
    places.displayTab = centre(harness.find(ui::kSettingsTabs[kDisplayTab].label));
    places.setUpFromDisc = centre(harness.find(kSetUpFromDisc));
    if (const ui_hooks::Item* main = harness.findContaining("BUILD GAME")) places.mainButton = {main->min, main->max};
    return places;
  }

  void clickAt(Window window, ImVec2 at) {
    x11::click(display_, window, static_cast<int>(at.x), static_cast<int>(at.y));  // drawn before the pointer leaves
    x11::movePointer(display_, window, 4, 4);  // resting where it highlights nothing
  }

  x11::Picture shoot(Window window, const std::string& name) {
    x11::Picture shot;
    EXPECT_TRUE(x11::waitUntilStill(display_, window, 0.8, 30));
    EXPECT_TRUE(x11::grab(display_, window, shot));
    EXPECT_TRUE(x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + name + ".png"));
    return shot;
  }

  // The accent pixels of the main button (plain, or lighter under the keys'
  // cursor): many while it can be pressed, none while it is disabled
  // (SETTING UP, BUILDING).
  static int mainButtonAccent(const x11::Picture& shot, const Places& places) {
    return countIn(shot, places.mainButton, kAccent) + countIn(shot, places.mainButton, kAccentFocused);
  }
  int mainButtonAccent(Window window, const Places& places) {
    x11::Picture shot;
    return x11::grab(display_, window, shot) ? mainButtonAccent(shot, places) : -1;
  }

  void downToTheMainButton() {
    for (int i = 0; i < kDownsToTheBar; ++i) tapKey(display_, XK_Down);
  }

  // From the start-up cursor to "Set up from disc..." beside the status, with
  // the keys alone: down to the main button, left to the button beside it;
  // Enter opens the browser.
  void openTheBrowserWithKeys(Window window) {
    x11::movePointer(display_, window, 4, 4);  // the keys go to the window under the pointer
    downToTheMainButton();
    tapKey(display_, XK_Left);
    const unsigned long long before = x11::pictureDigest(display_, window);
    tapKey(display_, XK_Return);
    EXPECT_TRUE(waitFor([&] { return x11::pictureDigest(display_, window) != before; }, 10))
        << "Enter on \"Set up from disc...\" opened nothing";
  }

  // The browser opens in the launcher folder with its cursor on the first
  // file there that may be chosen: the image. Enter on it, with qln_setup
  // caught and stopped as soon as the launcher starts it.
  pid_t chooseAndCatchSetup(pid_t launcher) {
    std::future<pid_t> caught =
        std::async(std::launch::async, [&] { return catchSetup(launcher, tool_, 20); });
    tapKey(display_, XK_Return);
    const pid_t pid = caught.get();
    return pid;
  }

  void wholeRoad(const Layout& layout);
  void cancel(const Layout& layout);
  void notADisc(const Layout& layout);

  fs::path tool_;
};

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The whole road: the disc is set up, the game built and played.

void DiscSetupEndToEnd::wholeRoad(const Layout& layout) {
  ASSERT_NO_FATAL_FAILURE(makeDisc(true));
  const Places places = findPlaces(layout);
  ASSERT_GT(places.setUpFromDisc.x, 0) << "the harness shows no \"Set up from disc...\"";
  const fs::path output = folder_ / "setup_output.txt";
  const fs::path partial = folder_ / "extracted.partial";
  ScopedVariable home("HOME", (root_ / "home").string());
  ScopedVariable path("PATH", "/usr/bin:/bin");
  ScopedVariable seconds("QUILLON_STANDIN_SECONDS", "1");  // the stand-in game's run
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), layout.ui);
  ASSERT_TRUE(launcher.started());
  Window window = waitForHomeScreen(launcher);
  ASSERT_NE(window, 0u) << "the launcher window never appeared";
  const std::string prefix = std::string("disc_setup_") + layout.name + "_";
  x11::Picture shot = shoot(window, prefix + "1_not_found");
  EXPECT_GT(shot.count(kAmber.r, kAmber.g, kAmber.b, kAmber.tolerance), 40) << "the amber \"Game files not found\"";

  // Keys to "Set up from disc..." and the browser; Enter on the image.
  openTheBrowserWithKeys(window);
  shoot(window, prefix + "2_browser");
  const pid_t setup = chooseAndCatchSetup(launcher.pid());
  ASSERT_NE(setup, 0) << "no qln_setup started; its output: " << readFile(output);
  ASSERT_TRUE(stepUntilProgress(setup, output)) << readFile(output);

  // The bar over the copy, held still: its fill left of the main button,
  // which is SETTING UP, disabled.
  shot = shoot(window, prefix + "3_setting_up");
  const Box bar{ImVec2(0, places.mainButton.min.y), ImVec2(places.mainButton.min.x, places.mainButton.max.y)};
  EXPECT_GT(countIn(shot, bar, kAccent), 10) << "the bar shows the progress";
  EXPECT_LT(mainButtonAccent(shot, places), 20) << "the main button is disabled";
  EXPECT_LT(shot.count(kAmber.r, kAmber.g, kAmber.b, kAmber.tolerance), 10) << "no error while it runs";
  EXPECT_TRUE(fs::is_directory(partial));
  EXPECT_FALSE(fs::exists(folder_ / "extracted"));
  clickAt(window, places.advancedTab);
  shoot(window, prefix + "4_advanced_setting_up");

  // Let it go on: the copy becomes "extracted", its SLES_246.80 the game's.
  ASSERT_EQ(::kill(setup, SIGCONT), 0);
  ASSERT_TRUE(waitFor([&] { return setupChild(launcher.pid(), tool_) == 0 && !fs::exists(partial); }, 60))
      << "qln_setup did not finish: " << readFile(output);
  EXPECT_NE(readFile(output).find("Game files ready in " + partial.string()), std::string::npos) << readFile(output);
  expectExtractedCopy(true);
  shoot(window, prefix + "5_advanced_set_up");

  // Back on the Display page, the keys again: down to BUILD GAME, Enter;
  // the build dialog opens with the cursor on "Fast (whole PC)", Enter.
  clickAt(window, places.displayTab);
  downToTheMainButton();
  EXPECT_TRUE(waitFor([&] { return mainButtonAccent(window, places) > 200; }, 20)) << "BUILD GAME";
  shot = shoot(window, prefix + "6_build_game");
  EXPECT_LT(shot.count(kAmber.r, kAmber.g, kAmber.b, kAmber.tolerance), 10) << "the status cleared";
  EXPECT_FALSE(fs::exists(folder_ / "launcher.ini")) << "nothing is saved before the game starts";
  tapKey(display_, XK_Return);
  shoot(window, prefix + "7_build_dialog");
  tapKey(display_, XK_Return);
  ASSERT_TRUE(waitFor([&] { return readFile(folder_ / "build_status.txt").find("state = ended") != std::string::npos; },
                      60))
      << "the build never ended: " << readFile(folder_ / "build_output.txt");
  EXPECT_NE(readFile(folder_ / "build_status.txt").find("exit_code = 0"), std::string::npos)
      << readFile(folder_ / "build_output.txt");
  EXPECT_NE(readFile(folder_ / "build_output.txt").find("(--pace fast)"), std::string::npos)
      << readFile(folder_ / "build_output.txt");
  EXPECT_TRUE(fs::exists(folder_ / "ps2EntryRunner"));
  EXPECT_TRUE(waitFor([&] { return mainButtonAccent(window, places) > 200; }, 20)) << "PLAY";
  shot = shoot(window, prefix + "8_built");
  EXPECT_LT(shot.count(kAmber.r, kAmber.g, kAmber.b, kAmber.tolerance), 10) << "the build went well";

  // The button under the cursor became PLAY, another widget: up into the
  // page and down again to it, then Enter.
  tapKey(display_, XK_Up);
  downToTheMainButton();
  tapKey(display_, XK_Return);
  // PLAY: the window hides while the stand-in game runs and comes back.
  EXPECT_TRUE(waitFor([&] { return x11::findWindow(display_, e2e::kWindowTitle, true) == 0; }, 10))
      << "the window is hidden while the game runs";
  EXPECT_TRUE(fs::exists(folder_ / "launcher.ini")) << "the settings are saved when the game starts";
  window = waitForWindow(launcher, 30);
  ASSERT_NE(window, 0u) << "the window came back after the game";
  const fs::path log = folder_ / "run_log.txt";
  EXPECT_TRUE(waitFor([&] { return readFile(log).find("stand-in: exiting with status 0") != std::string::npos; }, 10))
      << readFile(log);
  EXPECT_NE(readFile(log).find("argv[1] = " + (folder_ / "extracted" / "SLES_246.80").string()), std::string::npos)
      << readFile(log);
  shot = shoot(window, prefix + "9_after_the_game");
  EXPECT_LT(shot.count(kAmber.r, kAmber.g, kAmber.b, kAmber.tolerance), 10) << "the game ended well";
  closeLauncher(launcher, window);
}

// ---------------------------------------------------------------------------
// Cancel beside the bar: qln_setup stops and nothing of the copy is left.

void DiscSetupEndToEnd::cancel(const Layout& layout) {
  ASSERT_NO_FATAL_FAILURE(makeDisc(true));
  const Places places = findPlaces(layout);
  ASSERT_GT(places.setUpFromDisc.x, 0) << "the harness shows no \"Set up from disc...\"";
  const fs::path output = folder_ / "setup_output.txt";
  const fs::path partial = folder_ / "extracted.partial";
  ScopedVariable home("HOME", (root_ / "home").string());
  ScopedVariable path("PATH", "/usr/bin:/bin");
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), layout.ui);
  ASSERT_TRUE(launcher.started());
  const Window window = waitForHomeScreen(launcher);
  ASSERT_NE(window, 0u) << "the launcher window never appeared";
  const std::string prefix = std::string("disc_setup_") + layout.name + "_";
  const x11::Picture atStart = shoot(window, prefix + "10_not_found");

  openTheBrowserWithKeys(window);
  const pid_t setup = chooseAndCatchSetup(launcher.pid());
  ASSERT_NE(setup, 0) << "no qln_setup started; its output: " << readFile(output);
  ASSERT_TRUE(stepUntilProgress(setup, output)) << readFile(output);
  ASSERT_TRUE(fs::is_directory(partial));

  // Down from where "Set up from disc..." was reaches Cancel (the main
  // button is disabled); Enter asks qln_setup to stop, which a stopped
  // process does once it is let go on.
  const Box statusArea{ImVec2(0, places.mainButton.min.y), ImVec2(places.mainButton.min.x, places.mainButton.max.y)};
  tapKey(display_, XK_Down);
  const x11::Picture running = shoot(window, prefix + "11_cancel_focused");
  EXPECT_FALSE(samePixels(running, atStart, statusArea)) << "the bar stands where the status was";
  tapKey(display_, XK_Return);
  ASSERT_EQ(::kill(setup, SIGCONT), 0);
  ASSERT_TRUE(waitFor([&] { return setupChild(launcher.pid(), tool_) == 0 && !fs::exists(partial); }, 30))
      << "the cancelled setup is still there: " << readFile(output);
  EXPECT_EQ(anyProcessOf(tool_), 0) << "no qln_setup is left";
  EXPECT_FALSE(fs::exists(folder_ / "extracted"));
  EXPECT_EQ(readFile(output).find("Game files ready"), std::string::npos) << readFile(output);
  EXPECT_TRUE(waitFor([&] { return mainButtonAccent(window, places) > 200; }, 20)) << "BUILD GAME again";
  const x11::Picture shot = shoot(window, prefix + "12_cancelled");
  // The bar left of the main button is as the launcher started: "Game files
  // not found", amber, and "Set up from disc..." beside it.
  EXPECT_GT(countIn(shot, statusArea, kAmber), 40) << "an amber status";
  EXPECT_TRUE(samePixels(shot, atStart, statusArea)) << "the start's status and button again";

  // "Set up from disc..." is offered again beside the status. The keys'
  // cursor went with Cancel, so it is clicked.
  const unsigned long long before = x11::pictureDigest(display_, window);
  clickAt(window, places.setUpFromDisc);
  EXPECT_TRUE(waitFor([&] { return x11::pictureDigest(display_, window) != before; }, 10))
      << "\"Set up from disc...\" opened nothing";
  shoot(window, prefix + "13_offered_again");
  tapKey(display_, XK_Escape);
  closeLauncher(launcher, window);
}

// ---------------------------------------------------------------------------
// A file that is no disc image: qln_setup's own message, and nothing copied.

void DiscSetupEndToEnd::notADisc(const Layout& layout) {
  const fs::path notADisc = folder_ / "not a disc.iso";
  writeFile(notADisc, "These are the notes of a player, not a disc image.\n");
  const Places places = findPlaces(layout);
  const fs::path output = folder_ / "setup_output.txt";
  ScopedVariable home("HOME", (root_ / "home").string());
  ScopedVariable path("PATH", "/usr/bin:/bin");
  LauncherProcess launcher(folder_ / "QuillonLauncher", displayName(), layout.ui);
  ASSERT_TRUE(launcher.started());
  const Window window = waitForHomeScreen(launcher);
  ASSERT_NE(window, 0u) << "the launcher window never appeared";
  const std::string prefix = std::string("disc_setup_") + layout.name + "_";

  openTheBrowserWithKeys(window);  // the cursor rests on the only file that may be chosen
  shoot(window, prefix + "21_browser");
  tapKey(display_, XK_Return);
  const std::string message =
      "This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): " + notADisc.string() + "\n";
  ASSERT_TRUE(waitFor([&] { return readFile(output).find(message) != std::string::npos; }, 20)) << readFile(output);
  EXPECT_NE(readFile(output).find("It is neither an ISO 9660 image"), std::string::npos) << readFile(output);
  x11::Picture shot;
  EXPECT_TRUE(waitFor([&] {
    return x11::grab(display_, window, shot) && shot.count(kAmber.r, kAmber.g, kAmber.b, kAmber.tolerance) > 40 &&
           mainButtonAccent(shot, places) > 200;
  }, 20)) << "the amber message beside BUILD GAME";
  shot = shoot(window, prefix + "22_failed");
  EXPECT_EQ(setupChild(launcher.pid(), tool_), 0);
  EXPECT_FALSE(fs::exists(folder_ / "extracted.partial"));
  EXPECT_FALSE(fs::exists(folder_ / "extracted"));
  EXPECT_EQ(readFile(notADisc), "These are the notes of a player, not a disc image.\n") << "the file is left alone";

  // The keyboard's cursor is back on "Set up from disc...": Enter opens the
  // browser again.
  const unsigned long long before = x11::pictureDigest(display_, window);
  tapKey(display_, XK_Return);
  EXPECT_TRUE(waitFor([&] { return x11::pictureDigest(display_, window) != before; }, 10))
      << "\"Set up from disc...\" is not offered again";
  shoot(window, prefix + "23_offered_again");
  tapKey(display_, XK_Escape);

  // The Advanced page shows the message in full.
  clickAt(window, places.advancedTab);
  shot = shoot(window, prefix + "24_advanced_failed");
  EXPECT_GT(shot.count(kAmber.r, kAmber.g, kAmber.b, kAmber.tolerance), 40);
  closeLauncher(launcher, window);
}

TEST_P(DiscSetupEndToEnd, FromTheDiscToPlay) { wholeRoad(GetParam()); }
TEST_P(DiscSetupEndToEnd, CancelLeavesNothing) { cancel(GetParam()); }
TEST_P(DiscSetupEndToEnd, NotADiscSaysWhy) { notADisc(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Layouts, DiscSetupEndToEnd, ::testing::Values(kDesktop, kGameMode),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
