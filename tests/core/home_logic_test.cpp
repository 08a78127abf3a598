// The home screen's derivations as tables: the bottom bar's case and its
// precedence, the ready line, the main button, the percentage and exit texts,
// and dropped files.
#include "core/home_logic.h"
#include "mods/mod_scan.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "build_update/update_download.h"
#include "mods/mod_catalogue.h"
#include "play/game_launch.h"
#include "process/child_process.h"
#include "settings/settings.h"
#include "support/temp_folder.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

// The facts of `base` with the update state and download error that `info` now holds.
HomeFacts readHomeFactsFor(const UpdateInfo& info, HomeFacts base) {
  // Only the update state, the download error and the pending cancel come from info; gameBuilt,
  // buildScriptPresent and the other facts stay as the caller set them in base.
  const HomeFacts read = readHomeFacts(info);
  base.update = read.update;
  base.downloadFailed = read.downloadFailed;
  base.cancelPending = read.cancelPending;
  return base;
}

// One situation per row. The last two fields default to false, so most rows leave them out.
struct StateCase {
  const char* name;
  bool buildRunning;
  UpdateState update;
  bool downloadFailed;
  bool gameBuilt;
  bool buildScriptPresent;
  const char* statusText;
  BottomBarCase bar;
  MainButtonCase button;
  // An error status holds the bar against an offered update, while a status that is not an error
  // gives way to it (compare "available and built hides a notice").
  bool statusIsError = false;
  bool offerBelowStatus = false;
};

// The derivations only ask whether a run holds a child: a handle that merely
// names a process (this one, never waited for nor signalled) marks a run.
ChildProcess someChild(bool running) { return running ? ChildProcess::following(::getpid()) : ChildProcess(); }

// The precedence these rows pin down: a running build takes the bar, then a busy update
// (Downloading or Downloaded), then a status. An Available update takes the bar over a non-error
// status when the game is built or the download failed. The button says Updating while an update
// is busy, even over a running build. It offers Update only when an update is Available, the game
// is not built and a build script exists, and it offers Play whenever no build script exists.
const StateCase kStateCases[] = {
    // name                                      build  update                   failed built  script status  bar                           button
    {"ready",                                    false, UpdateState::Idle,       false, true,  true,  "",     BottomBarCase::Ready,           MainButtonCase::Play},
    {"not built, script present",                false, UpdateState::Idle,       false, false, true,  "",     BottomBarCase::NotBuilt,        MainButtonCase::BuildGame},
    {"not built, no script: play is offered",    false, UpdateState::Idle,       false, false, false, "",     BottomBarCase::Ready,           MainButtonCase::Play},
    {"status beats not built",                   false, UpdateState::Idle,       false, false, true,  "oops", BottomBarCase::Status,          MainButtonCase::BuildGame},
    {"build running beats everything",           true,  UpdateState::Available,  true,  true,  true,  "oops", BottomBarCase::BuildRunning,    MainButtonCase::Building},
    {"update busy beats status",                 false, UpdateState::Downloading,false, true,  true,  "oops", BottomBarCase::UpdateBusy,      MainButtonCase::Updating},
    {"downloaded counts as busy",                false, UpdateState::Downloaded, false, true,  true,  "",     BottomBarCase::UpdateBusy,      MainButtonCase::Updating},
    {"updating wins over building on the button",true,  UpdateState::Downloading,false, true,  true,  "",     BottomBarCase::BuildRunning,    MainButtonCase::Updating},
    {"available and built hides a notice",       false, UpdateState::Available,  false, true,  true,  "oops", BottomBarCase::UpdateAvailable, MainButtonCase::Play},
    {"an error stands above the offer",          false, UpdateState::Available,  false, true,  true,  "oops", BottomBarCase::Status,          MainButtonCase::Play,      true, true},
    {"an error above the failed download",       false, UpdateState::Available,  true,  false, true,  "oops", BottomBarCase::Status,          MainButtonCase::Update,    true, true},
    {"an error, not built: the button offers",   false, UpdateState::Available,  false, false, true,  "oops", BottomBarCase::Status,          MainButtonCase::Update,    true, false},
    {"an error while the download runs",         false, UpdateState::Downloading,false, true,  true,  "oops", BottomBarCase::UpdateBusy,      MainButtonCase::Updating,  true, false},
    {"available, not built, no failure",         false, UpdateState::Available,  false, false, true,  "",     BottomBarCase::NotBuilt,        MainButtonCase::Update},
    {"available, not built, no script",          false, UpdateState::Available,  false, false, false, "",     BottomBarCase::Ready,           MainButtonCase::Play},
    {"available, not built, download failed",    false, UpdateState::Available,  true,  false, true,  "",     BottomBarCase::UpdateAvailable, MainButtonCase::Update},
    {"check failed shows nothing of it",         false, UpdateState::CheckFailed,false, true,  true,  "",     BottomBarCase::Ready,           MainButtonCase::Play},
    {"up to date",                               false, UpdateState::UpToDate,   false, false, true,  "",     BottomBarCase::NotBuilt,        MainButtonCase::BuildGame},
};

TEST(HomeLogic, BottomBarAndMainButtonFollowTheirPrecedence) {
  for (const StateCase& c : kStateCases) {
    SCOPED_TRACE(c.name);
    LauncherState state;
    // buildRunning reaches the derivations only through whether the build run holds a child.
    state.build.run.child = someChild(c.buildRunning);
    state.statusText = c.statusText;
    state.statusIsError = c.statusIsError;
    HomeFacts facts;
    facts.update = c.update;
    facts.downloadFailed = c.downloadFailed;
    facts.gameBuilt = c.gameBuilt;
    facts.buildScriptPresent = c.buildScriptPresent;
    // bottomBarCase and bottomBar(...).left must agree for every row.
    EXPECT_EQ(bottomBarCase(state, facts), c.bar);
    EXPECT_EQ(mainButtonCase(state, facts), c.button);
    const BottomBar bar = bottomBar(state, facts);
    EXPECT_EQ(bar.left, c.bar);
    EXPECT_EQ(bar.offerBelowStatus, c.offerBelowStatus);
    EXPECT_EQ(bar.cancel, c.bar == BottomBarCase::UpdateBusy) << "Cancel stands beside the download bar only";
  }
}

// "Set up from disc..." stands beside whatever text the bar shows while no
// game executable is known; a running setup has the bar, with Cancel, and
// holds the main button, and nothing else may start meanwhile.
TEST(HomeLogic, TheDiscSetupInTheBar) {
  // offered, cancel and cancelEnabled are the bar's "Set up from disc..." link, its Cancel button
  // and whether that Cancel can be pressed.
  struct Case {
    const char* name;
    bool executableKnown, toolPresent, buildRunning, setupRunning, cancelAsked;
    const char* status;
    bool gameBuilt;
    BottomBarCase bar;
    MainButtonCase button;
    bool offered, cancel, cancelEnabled;
  };
  // The offer needs three things at once: no known executable, the setup tool present, and neither
  // a build nor a setup running. A running setup holds the button at SettingUp even when the game
  // is built. After Cancel is asked, the button is still shown but cannot be pressed again.
  const Case cases[] = {
      // name                                 exe    tool   build  setup  cancel status   built  bar                              button                       offer  cancel enabled
      {"not found: offered beside it",        false, true,  false, false, false, "x",     false, BottomBarCase::Status,           MainButtonCase::BuildGame,   true,  false, false},
      {"beside the not-built line",           false, true,  false, false, false, "",      false, BottomBarCase::NotBuilt,         MainButtonCase::BuildGame,   true,  false, false},
      {"beside the ready line",               false, true,  false, false, false, "",      true,  BottomBarCase::Ready,            MainButtonCase::Play,        true,  false, false},
      {"no qln_setup: no offer",              false, false, false, false, false, "x",     false, BottomBarCase::Status,           MainButtonCase::BuildGame,   false, false, false},
      {"the game is found: no offer",         true,  true,  false, false, false, "x",     false, BottomBarCase::Status,           MainButtonCase::BuildGame,   false, false, false},
      {"a build runs: no offer",              false, true,  true,  false, false, "",      false, BottomBarCase::BuildRunning,     MainButtonCase::Building,    false, false, false},
      {"running: the bar with Cancel",        false, true,  false, true,  false, "",      false, BottomBarCase::DiscSetupRunning, MainButtonCase::SettingUp,   false, true,  true},
      {"running, built: no Play meanwhile",   false, true,  false, true,  false, "",      true,  BottomBarCase::DiscSetupRunning, MainButtonCase::SettingUp,   false, true,  true},
      {"Cancel asked: greyed",                false, true,  false, true,  true,  "",      false, BottomBarCase::DiscSetupRunning, MainButtonCase::SettingUp,   false, true,  false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherState state;
    // Any non-empty path marks the executable as known; the path need not exist here.
    if (c.executableKnown) state.gameExecutable = "/games/SLES_246.80";
    state.build.run.child = someChild(c.buildRunning);
    state.discSetup.run.child = someChild(c.setupRunning);
    state.discSetup.cancelRequested = c.cancelAsked;
    state.statusText = c.status;
    // Every non-empty status counts as an error here, so the "x" rows show Status rather than
    // NotBuilt or Ready.
    state.statusIsError = !state.statusText.empty();
    HomeFacts facts;
    facts.gameBuilt = c.gameBuilt;
    // With the script present, a game that is not built shows NotBuilt instead of falling back to
    // Ready.
    facts.buildScriptPresent = true;
    facts.setupToolPresent = c.toolPresent;
    const BottomBar bar = bottomBar(state, facts);
    EXPECT_EQ(bar.left, c.bar);
    EXPECT_EQ(mainButtonCase(state, facts), c.button);
    EXPECT_EQ(bar.setUpFromDisc, c.offered);
    EXPECT_EQ(bar.cancel, c.cancel);
    EXPECT_EQ(bar.cancelEnabled, c.cancelEnabled);
  }
  LauncherState state;
  state.discSetup.run.stepText = "Copying DATA/TOWN.BIN";
  // The line is a fixed prefix, two spaces, a dash, two spaces, and then the step text exactly as
  // it was set.
  EXPECT_EQ(discSetupLine(state), "Setting up from disc  -  Copying DATA/TOWN.BIN");
}

// Every status that stops the player and is set while an update is offered
// stays in sight, with the offer under it: the crash report, a refused
// launch, a failed build start and a setup that cannot start, each made by
// the code that makes it in the launcher.
TEST(HomeLogic, ErrorsAreNeverHiddenBehindTheOffer) {
  // The empty temporary folder holds no game program, so the launch below is refused.
  testing_support::TempFolder dir;
  HomeFacts offered;
  offered.update = UpdateState::Available;
  offered.gameBuilt = offered.buildScriptPresent = true;

  LauncherState state;
  state.gameExecutable = dir / "SLES_246.80";
  // 0x8000000B is the exit code that the kill -SEGV row further down also produces, so this is a
  // crash that comes with Open log.
  finishGameRun(state, 0x8000000B);
  EXPECT_EQ(bottomBar(state, offered).left, BottomBarCase::Status);
  EXPECT_TRUE(bottomBar(state, offered).offerBelowStatus);
  EXPECT_TRUE(bottomBar(state, offered).openLog);

  // Play again: the launch is refused (there is no game program here).
  launchGame(state);
  // The launch error has to replace the crash text, or the openLog check below would be checking
  // the crash message again.
  ASSERT_TRUE(state.statusIsError);
  ASSERT_NE(state.statusText, gameExitMessage(0x8000000B));
  EXPECT_EQ(bottomBar(state, offered).left, BottomBarCase::Status) << state.statusText;
  EXPECT_TRUE(bottomBar(state, offered).offerBelowStatus);
  EXPECT_FALSE(bottomBar(state, offered).openLog) << "Open log belongs to the crash message only";

  // A setup that cannot be started: its message is the status, the offer stays.
  UpdateInfo info;
  // The target does not exist, so handOffUpdate cannot start the setup; the published Downloaded
  // state stands for a finished download.
  info.downloadTarget = dir / "missing-setup.run";
  info.publish(UpdateState::Downloaded);
  handOffUpdate(state, info);
  // When the hand-off fails, the state returns to Available so the offer can be taken again, and
  // the launcher does not quit.
  ASSERT_EQ(info.load(), UpdateState::Available);
  // The facts are read again because info's state changed after offered was built.
  EXPECT_EQ(bottomBar(state, readHomeFactsFor(info, offered)).left, BottomBarCase::Status) << state.statusText;
  EXPECT_TRUE(bottomBar(state, readHomeFactsFor(info, offered)).offerBelowStatus);
  EXPECT_FALSE(info.quitRequested);

  // A notice (a good run without its log) still gives way to the offer.
  finishGameRun(state, 0, ENOENT);
  ASSERT_FALSE(state.statusIsError);
  EXPECT_EQ(bottomBar(state, offered).left, BottomBarCase::UpdateAvailable);
}

// "Open log" stands beside the crash message it came with and nowhere else.
TEST(HomeLogic, OpenLogOnlyBesideItsCrashMessage) {
  struct Case {
    const char* name;
    void (*after)(LauncherState&);
    bool openLog;
  };
  // Each row changes the state after a failed run (exit 1). Open log survives only while the crash
  // message it came with is still the status and Game Mode is off.
  const Case cases[] = {
      {"the crash message itself", [](LauncherState&) {}, true},
      {"in Game Mode", [](LauncherState& s) { s.gameMode = true; }, false},
      {"a later error from elsewhere",
       [](LauncherState& s) { s.statusText = kGameFilesNotFound; }, false},
      {"the status cleared", [](LauncherState& s) { s.statusText.clear(); s.statusIsError = false; }, false},
      {"a good run since", [](LauncherState& s) { finishGameRun(s, 0); }, false},
      {"a crash again", [](LauncherState& s) { s.statusText = "x"; finishGameRun(s, 3); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherState state;
    state.gameExecutable = "/games/SLES_246.80";
    finishGameRun(state, 1);
    c.after(state);
    // openLogShown and the bar's openLog flag must agree.
    EXPECT_EQ(openLogShown(state), c.openLog);
    HomeFacts facts;
    facts.gameBuilt = true;
    EXPECT_EQ(bottomBar(state, facts).openLog, c.openLog);
  }
}

// The error of the last download is the frame's to read only once the state
// is Available again; while the download runs its thread may be writing it.
TEST(HomeLogic, UpdateLineAndTheDownloadErrorByState) {
  struct Case {
    const char* name;
    UpdateState update;
    bool failed;
    std::string line;
  };
  const Case cases[] = {
      {"idle", UpdateState::Idle, false, ""},
      {"checking", UpdateState::Checking, false, ""},
      {"check failed", UpdateState::CheckFailed, false, ""},
      {"up to date", UpdateState::UpToDate, false, ""},
      {"downloading: the error is not looked at", UpdateState::Downloading, false, "Downloading Quillon 2.0..."},
      {"downloaded", UpdateState::Downloaded, false, "Downloading Quillon 2.0..."},
      {"available after a failure", UpdateState::Available, true,
       std::string(kIconWarning) + "  Update failed: Cannot download x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateInfo info;
    info.latestVersion = "2.0";
    // The error text is set in every row, but only an Available state reports it; while the
    // download runs, the line shows progress and leaves the error unread.
    info.downloadError = "Cannot download x";
    info.publish(c.update);
    const HomeFacts facts = readHomeFacts(info);
    EXPECT_EQ(facts.update, c.update);
    EXPECT_EQ(facts.downloadFailed, c.failed);
    EXPECT_EQ(updateLineText(info, facts), c.line);
  }
  // Available with no download error is a plain offer, not a failure.
  UpdateInfo info;
  info.latestVersion = "2.0";
  info.publish(UpdateState::Available);
  EXPECT_EQ(updateLineText(info, readHomeFacts(info)), std::string(kIconCircleDown) + "  Quillon 2.0 is available.");
}

TEST(HomeLogic, MainButtonLabelsAndWhatTheyDo) {
  struct Case {
    MainButtonCase button;
    std::string label;
    bool disabled;
    bool opensBuildDialog;
    bool opensUpdateDialog;
  };
  const Case cases[] = {
      {MainButtonCase::Updating, std::string(kIconDownload) + "  UPDATING", true, false, false},
      {MainButtonCase::Building, std::string(kIconHammer) + "  BUILDING", true, false, false},
      {MainButtonCase::SettingUp, std::string(kIconDownload) + "  SETTING UP", true, false, false},
      {MainButtonCase::Play, std::string(kIconPlay) + "  PLAY", false, false, false},
      {MainButtonCase::Update, std::string(kIconDownload) + "  UPDATE", false, false, true},
      {MainButtonCase::BuildGame, std::string(kIconHammer) + "  BUILD GAME", false, true, false},
  };
  // Every disabled case opens nothing. Of the enabled ones, Update raises the update dialog
  // request on info and BuildGame raises the build dialog request on state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(mainButtonLabel(c.button), c.label);
    EXPECT_EQ(mainButtonDisabled(c.button), c.disabled);
    LauncherState state;
    UpdateInfo info;
    pressMainButton(state, info, c.button);
    EXPECT_EQ(state.buildDialogRequest, c.opensBuildDialog);
    EXPECT_EQ(info.updateDialogRequest, c.opensUpdateDialog);
  }
}

TEST(HomeLogic, ReadyLine) {
  struct Case {
    const char* name;
    int32_t renderer, scale;
    bool fullscreen, gameMode, modsOn;
    int enabledMods, disabledMods;
    int32_t netMode;
    const char* expected;
  };
  // Parts are joined with two spaces, a dash and two spaces. Auto shows as GPU; the CPU renderer
  // always shows 1x; scale 0 on the GPU shows auto; Game Mode forces fullscreen; only enabled mods
  // count, and only while the mods setting is on, with "mod" singular for one; co-op appears only
  // when net mode is not off.
  const Case cases[] = {
      {"defaults", kRendererAuto, 3, false, false, true, 0, 0, kNetOff, "GPU  -  3x  -  windowed"},
      {"the example line", kRendererGpu, 3, false, false, true, 2, 0, kNetHost,
       "GPU  -  3x  -  windowed  -  2 mods  -  co-op host"},
      {"cpu shows 1x whatever the scale", kRendererCpu, 4, false, false, true, 0, 0, kNetOff,
       "CPU  -  1x  -  windowed"},
      {"scale 0 on the gpu is auto", kRendererGpu, 0, false, false, true, 0, 0, kNetOff, "GPU  -  auto  -  windowed"},
      {"cpu with scale 0 is still 1x", kRendererCpu, 0, false, false, true, 0, 0, kNetOff, "CPU  -  1x  -  windowed"},
      {"fullscreen setting", kRendererAuto, 2, true, false, true, 0, 0, kNetOff, "GPU  -  2x  -  fullscreen"},
      {"game mode is always fullscreen", kRendererAuto, 2, false, true, true, 0, 0, kNetOff,
       "GPU  -  2x  -  fullscreen"},
      {"exactly one active mod", kRendererAuto, 3, false, false, true, 1, 3, kNetOff,
       "GPU  -  3x  -  windowed  -  1 mod"},
      {"active mods with mods off show nothing", kRendererAuto, 3, false, false, false, 2, 0, kNetOff,
       "GPU  -  3x  -  windowed"},
      {"only disabled mods", kRendererAuto, 3, false, false, true, 0, 2, kNetOff, "GPU  -  3x  -  windowed"},
      {"co-op join", kRendererAuto, 1, false, false, true, 0, 0, kNetJoin, "GPU  -  1x  -  windowed  -  co-op join"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherState state;
    state.settings.renderer = c.renderer;
    state.settings.scale = c.scale;
    state.settings.fullscreen = c.fullscreen;
    state.settings.mods = c.modsOn;
    state.settings.net_mode = c.netMode;
    state.gameMode = c.gameMode;
    // The first enabledMods entries are enabled and the rest are disabled.
    for (int i = 0; i < c.enabledMods + c.disabledMods; ++i) {
      ModInfo mod;
      mod.enabled = i < c.enabledMods;
      state.modList.push_back(mod);
    }
    EXPECT_EQ(readyLine(state), c.expected);
  }
}

TEST(HomeLogic, PercentAndExitTexts) {
  // Rounded to the nearest whole percent, with halves going up: 0.004 gives 0% and 0.005 gives 1%.
  const struct { float fraction; const char* text; } percents[] = {
      {0.0f, "0%"}, {0.004f, "0%"}, {0.005f, "1%"}, {0.425f, "43%"}, {0.55f, "55%"}, {1.0f, "100%"}};
  for (const auto& p : percents) {
    SCOPED_TRACE(p.fraction);
    EXPECT_EQ(percentText(p.fraction), p.text);
  }
  EXPECT_EQ(gameExitMessage(1), "The game stopped with an error (exit code 0x1). run_log.txt has the details.");
  EXPECT_EQ(gameExitMessage(255), "The game stopped with an error (exit code 0xFF). run_log.txt has the details.");
  // A negative int32_t is printed as its unsigned bit pattern in uppercase hex.
  EXPECT_EQ(gameExitMessage(static_cast<int32_t>(0x8000000Bu)),
            "The game stopped with an error (exit code 0x8000000B). run_log.txt has the details.");
}

TEST(HomeLogic, DownloadFractionFollowsTheFileOnDisk) {
  // mkdtemp replaces the XXXXXX in place and creates the folder, so dir is usable as a path
  // afterwards.
  char dir[] = "/tmp/qln-home-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/setup.run";
  EXPECT_EQ(downloadFraction(100, file), 0.0f) << "a missing file counts as 0 bytes";
  std::ofstream(file) << std::string(25, 'x');
  // The fraction is the file's size over the announced total: 25 bytes of 100 gives 0.25.
  EXPECT_FLOAT_EQ(downloadFraction(100, file), 0.25f);
  EXPECT_EQ(downloadFraction(0, file), 0.0f) << "an unknown size shows an empty bar";
  // 25 bytes against an announced 10 would be 2.5, but it is clamped to 1.
  EXPECT_EQ(downloadFraction(10, file), 1.0f) << "a file larger than announced fills the bar, no more";
  std::remove(file.c_str());
  // rmdir removes only an empty folder, so the file has to be removed first.
  rmdir(dir);
}

TEST(HomeLogic, DroppedFilesTakeTheLastGameExecutable) {
  LauncherState state;
  state.statusText = kGameFilesNotFound;
  state.statusIsError = true;
  // The name test ignores case, so both SLES_246.80 paths pass, and the later one wins; the readme
  // and the notes are skipped.
  applyDroppedFiles(state, {"/discs/readme.txt", "/discs/a/SLES_246.80", "/discs/b/sles_246.80", "/x/notes.md"});
  EXPECT_EQ(state.gameExecutable, "/discs/b/sles_246.80");
  EXPECT_EQ(state.settings.elf, "/discs/b/sles_246.80");
  // Accepting a dropped executable clears the "not found" error.
  EXPECT_TRUE(state.statusText.empty());
  EXPECT_FALSE(state.statusIsError);

  LauncherState untouched;
  untouched.statusText = kGameFilesNotFound;
  untouched.statusIsError = true;
  // A suffix or a hyphen in place of the underscore fails the name test.
  applyDroppedFiles(untouched, {"/discs/SLES_246.80.bak", "/discs/SLES-246.80"});
  EXPECT_TRUE(untouched.gameExecutable.empty());
  EXPECT_TRUE(untouched.settings.elf.empty());
  EXPECT_EQ(untouched.statusText, kGameFilesNotFound) << "a file that fails the name test changes nothing";
}

TEST(HomeLogic, ChosenElfIsUsedWhenItIsAnElfFile) {
  char dir[] = "/tmp/qln-home-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string elf = std::string(dir) + "/SLES_246.80";
  // The literal is split so that \x7f ends before 'E'; written together, the hex escape would
  // swallow the E. These are the four bytes of an ELF header's magic.
  std::ofstream(elf, std::ios::binary) << "\x7f" "ELF and the rest";
  LauncherState state;
  state.settings.elf = elf;
  // A chosen file that starts with the ELF magic is taken as it is, and no status is set.
  resolveGameExecutable(state);
  EXPECT_EQ(state.gameExecutable, elf);
  EXPECT_TRUE(state.statusText.empty());
  std::remove(elf.c_str());
  rmdir(dir);
}

// Found nowhere: the bar says so, unless the start-up has said something that
// matters more (here a launcher.ini that could not be read and stops saving).
TEST(HomeLogic, NoGameExecutableKeepsAStatusTheStartUpSet) {
  LauncherState state;
  state.settings.elf = "/nonexistent/SLES_246.80";
  resolveGameExecutable(state);
  // The search can find an executable outside the chosen path; the expectation needs nothing to be
  // found, so the test is skipped then.
  if (!state.gameExecutable.empty()) GTEST_SKIP() << "a game executable lies above the test: " << state.gameExecutable;
  EXPECT_EQ(state.statusText, kGameFilesNotFound);

  LauncherState kept;
  kept.settings.elf = "/nonexistent/SLES_246.80";
  kept.statusText = "launcher.ini could not be read (Is a named pipe), so changes will not be saved.";
  kept.statusIsError = true;
  // An error the start-up already set is kept in place of kGameFilesNotFound.
  resolveGameExecutable(kept);
  EXPECT_EQ(kept.statusText, "launcher.ini could not be read (Is a named pipe), so changes will not be saved.");
  EXPECT_TRUE(kept.statusIsError);
}

// After a game run the mods folder is listed again (on the scan thread): an
// entry that is no longer there goes away.
TEST(HomeLogic, FinishedGameRunRescansTheMods) {
  LauncherState state;
  state.modList.resize(1);
  state.modList[0].folderName = "removed while the game ran";
  // Cleared first so that finishGameRun is seen to set it.
  state.focusRequest = false;
  finishGameRun(state, 0);
  EXPECT_TRUE(state.focusRequest);
  EXPECT_FALSE(state.gameFailed);
  // The scan has started on its own thread; takeModScan returns true once it has moved the result
  // into modList.
  ASSERT_TRUE(modScanRunning(state.modScan));
  // The list is polled every millisecond for at most 20 seconds, so a stuck scan fails the test
  // instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!takeModScan(state.modScan, state.modList) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A synchronous scanMods of the same folder gives the number of entries the rescanned list must
  // have.
  EXPECT_EQ(state.modList.size(), scanMods().size());
  for (const ModInfo& mod : state.modList) EXPECT_NE(mod.folderName, "removed while the game ran");
}

// The status after a game run, from a real child whose run_log.txt could or
// could not be created (a folder lies where it should be). A log that does
// not exist is never pointed to, and "Open log" (gameFailed) is not offered
// for it; a good run without a log says so as a notice, not an error.
TEST(HomeLogic, GameRunEndsWithItsExitAndTheFateOfItsLog) {
  struct Case {
    const char* name;
    const char* script;
    bool logIsAFolder;
    const char* status;
    bool isError;
    bool gameFailed;
  };
  // A failed run without a log is still an error, but gameFailed stays false so no Open log points
  // at a missing file. The good run without a log is only a notice. kill -SEGV $$ signals the
  // shell itself, giving the signal form of the exit code.
  const Case cases[] = {
      {"good run", "exit 0", false, "", false, false},
      {"failed run", "exit 3", false, "The game stopped with an error (exit code 0x3). run_log.txt has the details.",
       true, true},
      {"good run without a log", "exit 0", true, "run_log.txt could not be written: Is a directory", false, false},
      {"failed run without a log", "exit 3", true,
       "The game stopped with an error (exit code 0x3). run_log.txt could not be written: Is a directory", true,
       false},
      {"crash without a log", "kill -SEGV $$", true,
       "The game stopped with an error (exit code 0x8000000B). run_log.txt could not be written: Is a directory",
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder dir;
    const std::filesystem::path log = dir / "run_log.txt";
    // A folder where the log should go makes creating the log fail with "Is a directory".
    if (c.logIsAFolder) std::filesystem::create_directories(log);
    Started game = launcher::startProcess("/bin/sh", {"sh", "-c", c.script}, dir.path(), log, false);
    ASSERT_TRUE(game) << game.error;
    int32_t exitCode = 0;
    while (game.child.poll(exitCode)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The log's error is read from the child after it has exited and before the child is moved
    // into the state.
    const int logError = game.child.logError();

    LauncherState state;
    // The status left from before must be replaced in every row, even by the empty status of a
    // good run.
    state.statusText = "left from before";
    state.game = std::move(game.child);
    finishGameRun(state, exitCode, logError);
    // finishGameRun gives up the child, so state.game is empty afterwards.
    EXPECT_FALSE(state.game);
    EXPECT_EQ(state.statusText, c.status);
    EXPECT_EQ(state.statusIsError, c.isError);
    EXPECT_EQ(state.gameFailed, c.gameFailed);
  }
}

// The installer's notice at start-up: it takes the place of an empty status or
// of "Game files not found", a rollback that of any; kNone changes nothing.
TEST(HomeLogic, InstallNoticeBecomesTheStatus) {
  const std::string kKept = "launcher.ini could not be read: it is kept as it is.";
  // The notices come from parseInstallNotice, and the expectations compare against their text, so
  // the rows do not depend on its wording.
  const InstallNotice updated = parseInstallNotice("updated\n1.3\n", "/q");
  const InstallNotice rolledBack = parseInstallNotice("rolled-back\n1.4\nno window\n", "/q");
  struct Case {
    const char* name;
    std::string status;
    bool statusIsError;
    InstallNotice notice;
    std::string expected;
    bool expectedError;
  };
  // An "updated" notice replaces only an empty status or kGameFilesNotFound, and it is not an
  // error. A rollback replaces any status and is an error. An empty InstallNotice leaves both the
  // status and its error flag as they were.
  const Case cases[] = {
      {"empty status", "", false, updated, updated.text, false},
      {"game files not found", kGameFilesNotFound, true, updated, updated.text, false},
      {"a kept launcher.ini stays", kKept, true, updated, kKept, true},
      {"a rollback wins", kKept, true, rolledBack, rolledBack.text, true},
      {"no notice", kGameFilesNotFound, true, InstallNotice{}, kGameFilesNotFound, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherState state;
    state.statusText = c.status;
    state.statusIsError = c.statusIsError;
    applyInstallNotice(state, c.notice);
    EXPECT_EQ(state.statusText, c.expected);
    EXPECT_EQ(state.statusIsError, c.expectedError);
  }
}

}  // namespace
