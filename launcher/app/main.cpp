// QuillonLauncher: opens the window, sets up the UI, loads the settings and
// finds the game, then runs one frame loop on the main thread until the window
// is closed. Command-line arguments are ignored; nothing is configured there.
#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "app/bench_stats.h"
#include "base/files.h"
#include "build_update/build_runner.h"
#include "build_update/update_check.h"
#include "build_update/update_download.h"
#include "build_update/update_info.h"
#include "coop/lan_worker.h"
#include "core/home_logic.h"
#include "core/host_env.h"
#include "core/imgui_impl_raylib.h"
#include "core/ui_input.h"
#include "imgui.h"
#include "mods/mod_scan.h"
#include "pages/home_screen.h"
#include "process/child_process.h"
#include "raylib.h"
#include "settings/install_layout.h"
#include "settings/settings.h"
#include "state/launcher_state.h"
#include "widgets/ui.h"

#include "assets/assets.h"

namespace {

constexpr int kWindowWidth = 820;
constexpr int kWindowHeight = 640;

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------
void openWindow() {
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT);
  InitWindow(kWindowWidth, kWindowHeight, "Quillon Launcher");
  SetExitKey(KEY_NULL);  // Escape never closes the window
}

// Desktop: a centred window of 820 x 640 times the DPI scale. Couch: the whole
// monitor, undecorated, with a UI scale from the monitor's size.
void layOutWindow(LauncherState& state) {
  state.uiScale = std::max(1.0f, GetWindowScaleDPI().y);
  const int monitor = GetCurrentMonitor();
  state.monitorWidth = GetMonitorWidth(monitor);
  state.monitorHeight = GetMonitorHeight(monitor);

  if (!state.couchMode) {
    const int width = static_cast<int>(kWindowWidth * state.uiScale);
    const int height = static_cast<int>(kWindowHeight * state.uiScale);
    SetWindowSize(width, height);
    SetWindowMinSize(static_cast<int>(640 * state.uiScale), static_cast<int>(480 * state.uiScale));
    SetWindowPosition((state.monitorWidth - width) / 2, (state.monitorHeight - height) / 2);
    return;
  }
  const float byHeight = static_cast<float>(state.monitorHeight) / kWindowHeight;
  const float byWidth = static_cast<float>(state.monitorWidth) / kWindowWidth;
  const float s = std::clamp(std::min(byHeight, byWidth), 1.0f, 2.5f);
  state.uiScale = std::max(s, state.uiScale);
  SetWindowState(FLAG_WINDOW_UNDECORATED);
  SetWindowSize(state.monitorWidth, state.monitorHeight);
  SetWindowPosition(0, 0);
}

void setWindowIcon() {
  Image icon = LoadImageFromMemory(".png", qln_window_icon, static_cast<int>(qln_window_icon_size));
  if (icon.data) SetWindowIcon(icon);
  UnloadImage(icon);
}

// The program owns the ImGui context; the backend only hangs its data off it.
void setUpUi(LauncherState& state) {
  ImGui::CreateContext();
  ImGui_ImplRaylib_Init();
  ui::applyTheme(state.uiScale);
  ui::loadFonts(GetWindowScaleDPI().y, IsWindowState(FLAG_WINDOW_HIGHDPI));
}

void tearDownUi() {
  ImGui_ImplRaylib_Shutdown();
  ImGui::DestroyContext();
}

void loadSettingsAndGame(LauncherState& state) {
  state.settings = loadSettings();
  if (applySteamDeckAdjustment(state.settings, processEnvironment(), kDmiProductNameFile)) {
    saveSettings(state.settings);
  }
  resolveGameExecutable(state);
  startModScan(state.modScan, modsFolder());
}

// The installed version is the first line of version.txt; without one there is
// no check and no update text anywhere.
void startUpdateCheckIfInstalled(UpdateInfo& info) {
  const std::string installed = readInstalledVersion(versionFile());
  if (installed.empty()) return;
  info.installedVersion = installed;
  info.publish(UpdateState::Checking);
  startUpdateCheck();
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

// While the game runs nothing is drawn and the loop wakes every 0.2 s. Returns
// true when the game still runs (the turn ends here).
bool watchGame(LauncherState& state) {
  if (!state.gameProcess) return false;
  int32_t exitCode = 0;
  if (pollProcess(state.gameProcess, exitCode)) {
    PollInputEvents();
    // A plain sleep: the window library's own wait spins at its end for accuracy
    // we do not need here.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  }
  closeProcess(state.gameProcess);
  finishGameRun(state, exitCode);
  ClearWindowState(FLAG_WINDOW_HIDDEN);
  return false;
}

void drawFrame(LauncherState& state, UpdateInfo& info, BenchStats& bench) {
  BeginDrawing();
  ClearBackground(Color{ui::kClearColour[0], ui::kClearColour[1], ui::kClearColour[2], 255});
  bench.begin(BenchStats::kBuild);
  ImGui_ImplRaylib_NewFrame(GetFrameTime());
  processFrameInput(state);
  ImGui::NewFrame();
  drawHomeScreen(state, info, readHomeFacts(info));
  bench.end(BenchStats::kBuild);
  bench.begin(BenchStats::kSubmit);
  ImGui_ImplRaylib_EndFrame();
  bench.end(BenchStats::kSubmit);
  EndDrawing();
}

}  // namespace

int main() {
  BenchStats bench;
  openWindow();

  LauncherState state;
  const HostFlags host = detectHost(processEnvironment());
  state.couchMode = host.couchMode;
  state.gameMode = host.gameMode;
  layOutWindow(state);
  setWindowIcon();
  setUpUi(state);
  loadSettingsAndGame(state);

  UpdateInfo& info = updateInfo();
  removeStaleUpdateFolders(systemTempFolder());
  startUpdateCheckIfInstalled(info);
  state.hideWindow = hideLauncherWindow;
  while (!WindowShouldClose() && !info.quitRequested) {
    if (watchGame(state)) continue;
    if (state.build.process) pollGameBuild(state, GetTime());
    handOffUpdate(state, info);
    takeModScan(state.modScan, state.modList);
    takeDroppedFiles(state);
    drawFrame(state, info, bench);
    bench.frameDone();
  }

  saveSettings(state.settings);
  stopLanWorker();  // joins the worker, which releases the online services first
  tearDownUi();
  CloseWindow();
  bench.finish();
  return 0;
}
