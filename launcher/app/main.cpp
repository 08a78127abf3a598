// QuillonLauncher: opens the window, sets up the UI, loads the settings and
// finds the game, then runs one frame loop on the main thread until the window
// is closed. Nothing is configured on the command line: one argument starts
// the build's hidden supervisor mode (build_update/build_supervisor.h), and
// --add-to-app-menu only writes the applications-menu entry (for the installer).
// One launcher runs per launcher folder: a second start brings the first one's
// window to the front and ends (app/single_instance.h).
// The loop draws only when the picture can change and sleeps in between
// (core/frame_pacing.h says when, app/frame_waiter.h how, on the events the
// window glue counts, app/window_glue.h).
#include <fcntl.h>   // Required for: open() of the ready file
#include <unistd.h>  // Required for: close()

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/bench_stats.h"
#include "app/frame_waiter.h"
#include "app/gl_facts.h"
#include "app/release_key.h"
#include "app/single_instance.h"
#include "app/window_glue.h"
#include "app/window_scale.h"
#include "common/files.h"
#include "build_update/build_runner.h"
#include "build_update/build_supervisor.h"
#include "build_update/installed_folder.h"
#include "build_update/update_check.h"
#include "build_update/update_download.h"
#include "build_update/update_info.h"
#include "coop/lan_worker.h"
#include "core/frame_pacing.h"
#include "core/crash_view.h"
#include "core/home_logic.h"
#include "core/host_env.h"
#include "core/imgui_impl_raylib.h"
#include "core/ui_activity.h"
#include "core/ui_input.h"
#include "imgui.h"
#include "mods/mod_scan.h"
#include "page_logic/app_menu_options.h"
#include "pages/home_screen.h"
#include "pages/page_records.h"
#include "play/disc_setup.h"
#include "play/progress_runs.h"
#include "process/child_process.h"
#include "raylib.h"
#include "settings/install_layout.h"
#include "settings/settings.h"
#include "settings/settings_guard.h"
#include "state/launcher_state.h"
#include "widgets/ui.h"

#include "assets/assets.h"
#include "base/translate.h"

namespace launcher {

namespace {

constexpr int kWindowWidth = 820;
constexpr int kWindowHeight = 640;
constexpr const char* kAddToAppMenuArgument = "--add-to-app-menu";

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------
void openWindow() {
  SetTraceLogLevel(LOG_WARNING);
  // No multisampling: Dear ImGui smooths the edges of its shapes and text itself,
  // and on a software renderer a multisampled frame costs nearly three plain ones.
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_VSYNC_HINT);
  InitWindow(kWindowWidth, kWindowHeight, "Quillon Launcher");
  SetExitKey(KEY_NULL);  // Escape never closes the window
}

// The installer that started us waits for this file to learn that we opened our
// window and drew into it; it puts the previous version back when it never comes.
void signalDrawn() {
  const char* readyFile = std::getenv("QUILLON_READY_FILE");
  if (!readyFile || !*readyFile) return;
  const int fd = ::open(readyFile, O_CREAT | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
}

void setWindowIcon() {
  Image icon = LoadImageFromMemory(".png", qln_window_icon, static_cast<int>(qln_window_icon_size));
  if (icon.data) SetWindowIcon(icon);
  UnloadImage(icon);
}

// The program owns the ImGui context; the backend only hangs its data off it.
void setUpUi(const LauncherState& state, PageRecords& records) {
  ImGui::CreateContext();
  ImGui_ImplRaylib_Init();
  installWindowGlue();
  ui::applyTheme(state.uiScale);
  records.fonts = ui::loadFonts(GetWindowScaleDPI().y, IsWindowState(FLAG_WINDOW_HIGHDPI));
}

void tearDownUi() {
  removeWindowGlue();
  ImGui_ImplRaylib_Shutdown();
  ImGui::DestroyContext();
}

void loadSettingsAndGame(LauncherState& state) {
  loadSettingsAtStart(state, settingsFile());
  if (applySteamDeckAdjustment(state.settings, processEnvironment(), kDmiProductNameFile)) {
    saveSettingsOf(state, settingsFile());
  }
  resolveGameExecutable(state);
  // An older launcher made the game's log readable by all; it may hold the join code.
  if (!state.gameExecutable.empty()) narrowToOwner(gameLogOf(state.gameExecutable));
  startModScan(state.modScan, modsFolder());
  // What the installer left to say (said once: the notice is removed).
  applyInstallNotice(state, takeInstallNotice(launcherFolder()));
}

// The installed version is the first line of version.txt; without one there is
// no check and no update text anywhere. A version the player went back from
// (or the installer rolled back) is not offered again.
void startUpdateCheckIfInstalled(const SharedUpdateInfo& info) {
  const std::string installed = readInstalledVersion(versionFile());
  if (installed.empty()) return;
  info->installedVersion = installed;
  info->skipVersion = readSkipVersion(launcherFolder());
  info->publish(UpdateState::Checking);
  startUpdateCheck(info);
}

// ---------------------------------------------------------------------------
// One turn of the frame loop
// ---------------------------------------------------------------------------
void takeDroppedFiles(LauncherState& state) {
  if (!IsFileDropped()) return;
  FilePathList dropped = LoadDroppedFiles();
  std::vector<std::string> paths;
  for (unsigned i = 0; i < dropped.count; ++i) paths.emplace_back(dropped.paths[i]);
  UnloadDroppedFiles(dropped);
  applyDroppedFiles(state, paths);
}

void hideLauncherWindow() { SetWindowState(FLAG_WINDOW_HIDDEN); }

// The command line's one other job: the applications-menu entry, as the
// Advanced page's button writes it, without a window, the lock or launcher.ini.
int addToAppMenuAndExit() {
  std::filesystem::path entry;
  std::string error;
  const std::string icon(reinterpret_cast<const char*>(qln_window_icon), qln_window_icon_size);
  if (!addLauncherToAppMenu(icon, entry, error)) {
    std::fprintf(stderr, "QuillonLauncher: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", entry.c_str());
  return 0;
}

// One launcher per folder (app/single_instance.h): false when another runs
// here; it has then been asked to come to the front.
bool claimLauncherFolder(LauncherFolderClaim& claim) {
  const std::filesystem::path folder = launcherFolder();
  if (claim.claim(folder) != LauncherFolderClaim::Result::kTaken) return true;
  if (askRunningLauncherToShow(folder, 3.0)) return false;
  // Nobody answered: the other launcher may have closed in the meantime.
  return claim.claim(folder) != LauncherFolderClaim::Result::kTaken;
}

// While the game runs nothing is drawn and the loop wakes every 0.2 s, or as
// soon as the game's output closes. Returns true when the game still runs (the
// turn ends here). The game's own exit ends the run: a process it left holding
// its output is pumped into run_log.txt in the background.
bool watchGame(LauncherState& state) {
  if (!state.game) return false;
  int32_t exitCode = 0;
  if (state.game.poll(exitCode)) {
    waitWhileHidden(0.2);
    return true;
  }
  finishGameRun(state, exitCode, state.game.logError());  // releases the game's handle
  ClearWindowState(FLAG_WINDOW_HIDDEN);
  openCrashDialog(state);
  return false;
}

// What the loop knows between frames to decide when it draws next.
struct Pacing {
  double lastStart = 0;          // 0 before the first frame
  double lastEnd = 0;
  double lastInput = 0;
  bool followsInput = true;      // the last frame was drawn to settle input
  uint64_t digest = 0;           // the last frame's picture
  uint64_t shown = 0;            // the picture on screen
  uint64_t eventsDrawn = 0;      // window events the last frame began with
  uint64_t repaintsShown = 0;    // repaint requests the picture on screen follows
  bool showNext = true;          // show the next frame whatever its picture
  bool lookedAhead = false;      // the last frame followed one that took input unseen
  bool padAvailable = false;
  double refreshInterval = 1.0 / kDefaultRefreshHz;
  double nextRefreshQuery = 0;   // the window may move to another monitor
};

// Builds a frame of the UI and shows it, unless its picture is the one already
// on screen (the window then needs no drawing: nothing is rendered or
// presented, the window's events are read all the same). Returns whether it
// showed the frame. frameTime: seconds since the last frame began (sleeps
// included), which Dear ImGui's timers (the text cursor's blink, hover delays)
// must see in full.
bool drawFrame(LauncherState& state, PageRecords& records, BenchStats& bench, Pacing& pacing, float frameTime) {
  bench.begin(BenchStats::kBuild);
  ImGui_ImplRaylib_NewFrame(frameTime);
  processFrameInput(state);
  ImGui::NewFrame();
  drawHomeScreen(state, records, readHomeFacts(*records.update));
  ImGui::Render();
  bench.end(BenchStats::kBuild);
  ImDrawData* drawData = ImGui::GetDrawData();
  pacing.digest = drawDataDigest(drawData);
  const uint64_t repaints = windowRepaintCount();
  if (!pacing.showNext && pacing.digest == pacing.shown && repaints == pacing.repaintsShown &&
      !texturesPending(drawData)) {
    PollInputEvents();  // as EndDrawing would
    return false;
  }
  BeginDrawing();
  ClearBackground(Color{ui::kClearColour[0], ui::kClearColour[1], ui::kClearColour[2], 255});
  bench.begin(BenchStats::kSubmit);
  ImGui_ImplRaylib_RenderDrawData(drawData);
  bench.end(BenchStats::kSubmit);
  EndDrawing();
  pacing.shown = pacing.digest;
  pacing.repaintsShown = repaints;
  pacing.showNext = false;
  return true;
}

// After a frame (drew) or a turn that drew nothing: sleeps until the next frame
// is due, or until something wakes us. Returns false when we woke only for the
// build output's re-read, which asks for a frame only when it changed the bar.
bool waitAfterTurn(Pacing& pacing, const LauncherState& state, const UpdateInfo& info, bool drew,
                   uint64_t previousDigest) {
  FrameSituation s;
  s.now = GetTime();
  if (drew) pacing.lastEnd = s.now;
  s.frameStart = pacing.lastStart;
  s.frameEnd = pacing.lastEnd;
  if (s.now >= pacing.nextRefreshQuery) {
    pacing.refreshInterval = refreshIntervalOf(GetMonitorRefreshRate(GetCurrentMonitor()));
    pacing.nextRefreshQuery = s.now + 2.0;
  }
  s.refreshInterval = pacing.refreshInterval;
  // Input the frame's own event poll brought, a gamepad in use, or a worker's news.
  const bool events = windowEventCount() != pacing.eventsDrawn;
  const bool pad = gamepadNews(pacing.padAvailable);
  const bool news = takeFrameLoopWake();
  if (events || pad) pacing.lastInput = s.now;
  s.inputPending = events || pad || news;
  s.lastInput = pacing.lastInput;
  s.pictureChanged = drew && pacing.digest != previousDigest;
  s.followsInput = pacing.followsInput;
  // The build and the disc setup each re-read their output file on a timer.
  const std::optional<double> nextRead = nextProgressRead(state);
  s.buildRunning = nextRead.has_value();
  s.buildNextRead = nextRead.value_or(kWaitForever);
  s.downloadRunning = info.load() == UpdateState::Downloading;
  float cursorAnim = 0;
  if (textCursorTimer(cursorAnim)) s.cursorBlink = secondsUntilCursorBlink(cursorAnim);

  const double wait = secondsUntilNextFrame(s);
  const double earliest = earliestNextFrame(s);
  // The next frame settles input when input came or the settle time runs on.
  pacing.followsInput = s.inputPending || inSettleWindow(s) || (s.pictureChanged && s.followsInput);
  if (s.inputPending) {
    // The frame's poll brought input: raylib's poll must not run again before a
    // frame has read it, so this is only the frame-rate cap.
    waitForNextFrame(earliest, earliest, pacing.padAvailable);
    return true;
  }
  const WakeReason reason = waitForNextFrame(earliest, s.now + wait, pacing.padAvailable);
  if (reason == WakeReason::Input || reason == WakeReason::Gamepad) {
    pacing.lastInput = GetTime();
    pacing.followsInput = true;
  }
  if (reason != WakeReason::Deadline || !s.buildRunning) return true;
  FrameSituation withoutBuild = s;
  withoutBuild.buildRunning = false;
  return secondsUntilNextFrame(withoutBuild) <= wait;  // something else was due as well
}

}  // namespace

int runLauncher(int argc, char** argv) {
  // The build's supervisor: the same program in a helper mode, without a window.
  if (argc > 1 && std::string(argv[1]) == kSuperviseBuildArgument) {
    return runBuildSupervisor(std::vector<std::string>(argv + 2, argv + argc));
  }
  // The texts in the player's language: the catalogues lie beside the program
  // (in an installed folder, in its version's folder). Set before any thread
  // starts; the Advanced page switches it later.
  std::error_code programError;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", programError);
  const std::string catalogues = programError ? std::string("locale") : (program.parent_path() / "locale").string();
  if (argc > 1 && std::string(argv[1]) == kAddToAppMenuArgument) {
    startTranslations(catalogues, "");  // launcher.ini is not read in this mode: the desktop's language
    return addToAppMenuAndExit();
  }
  startTranslations(catalogues, readSettingsFile(settingsFile()).settings.language);

  // Before anything in the folder is read or written: a second launcher here
  // only brings the first one forward.
  LauncherFolderClaim folderClaim;
  if (!claimLauncherFolder(folderClaim)) return 0;
  BenchStats bench;
  openWindow();

  // The records of the run: the state every page and operation shares, and
  // beside it what the pages need besides (page_records.h).
  LauncherState state;
  PageRecords records;
  const HostFlags host = detectHost(processEnvironment());
  state.couchMode = host.couchMode;
  state.gameMode = host.gameMode;
  layOutWindow(state);
  state.gl = readGlFacts();  // for the support file
  setWindowIcon();
  setUpUi(state, records);
  loadSettingsAndGame(state);
  followRunningBuild(state);  // a build started by a launcher before us
  // A disc copy runs under our own program as its supervisor, and one that an
  // earlier launcher started is followed.
  std::error_code ownProgramError;
  state.discSetup.supervisor = std::filesystem::read_symlink("/proc/self/exe", ownProgramError);
  followRunningSetup(state);

  UpdateInfo& info = *records.update;
  info.releaseKey = decodeReleaseKey(kReleasePublicKey);  // checked when the build read it
  removeStaleUpdateFolders(systemTempFolder());
  removeStaleFetchFolders(systemTempFolder());
  startUpdateCheckIfInstalled(records.update);
  state.hideWindow = hideLauncherWindow;
  state.releaseFolder = [&folderClaim] { folderClaim.release(); };
  state.claimFolderAgain = [&folderClaim] { folderClaim.claim(launcherFolder()); };
  Pacing pacing;
  pacing.lastInput = GetTime();  // the first frames settle like those after input
  bool drawNext = true;
  bool drawnOnce = false;
  while (!WindowShouldClose() && !info.quitRequested) {
    if (state.game) {
      if (watchGame(state)) continue;
      pacing.lastInput = GetTime();  // the window is back: draw it afresh
      pacing.showNext = true;
      drawNext = true;
    }
    if (followContentScale(state)) drawNext = true;
    const bool buildMoved = pollProgressRuns(state, GetTime());
    handOffUpdate(state, info);
    takeModScan(state.modScan, state.modList);
    takeModInstall(state);
    takeDroppedFiles(state);
    if (folderClaim.takeShowRequest()) {
      bringWindowToFront();
      drawNext = true;
    }
    if (!drawNext && !buildMoved && !info.quitRequested) {
      drawNext = waitAfterTurn(pacing, state, info, false, pacing.digest);
      continue;
    }
    const double start = GetTime();
    const bool newInput = windowEventCount() != pacing.eventsDrawn;
    pacing.eventsDrawn = windowEventCount();
    const uint64_t previousDigest = pacing.digest;
    const bool shown = drawFrame(state, records, bench, pacing,
                                 pacing.lastStart > 0 ? static_cast<float>(start - pacing.lastStart) : 0.0f);
    pacing.lastStart = start;
    bench.frameDone(shown);
    if (shown && !drawnOnce) {
      drawnOnce = true;
      signalDrawn();
    }
    if (info.quitRequested) break;  // the update's setup has started: no more waiting
    // Input often shows one frame later (a tab is selected, a popup opens in the
    // frame after the click): when the frame that took it looked the same, the
    // next one is built at once rather than a refresh interval later.
    if (newInput && !shown && !pacing.lookedAhead) {
      pacing.lookedAhead = true;
      drawNext = true;
      continue;
    }
    pacing.lookedAhead = false;
    drawNext = waitAfterTurn(pacing, state, info, true, previousDigest);
  }

  if (!state.settingsSavedForRestart) saveSettingsAtExit(state, settingsFile());
  abandonDiscSetup(state);  // nobody would put a copy still running in place
  // The build's supervisor runs on for a launcher started later, and a game
  // still running when the window closed runs on as well.
  state.build.run.child.detach();
  state.game.detach();
  stopLanWorker(records.lan);  // joins the worker, which releases the online services first
  stopQuietTools();            // a release check still fetching must not write on after us
  folderClaim.stopListening();  // the lock itself is held until we return
  tearDownUi();
  CloseWindow();
  bench.finish();
  return 0;
}

}  // namespace launcher

int main(int argc, char** argv) { return launcher::runLauncher(argc, argv); }
