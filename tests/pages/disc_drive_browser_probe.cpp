// The launcher's window with its file browser open on a pick that offers the
// disc drives of a fake machine, for the screenshot test: the window, host
// detection, layout, theme and fonts are set up as the launcher does, and the
// home screen is drawn under the browser. Until a button of the launcher makes
// such a pick, this is the only way to see it in a real window.
//   disc_drive_browser_probe <dev root> <sys root> <start folder> <answer file>
// Runs until the window is closed; the path chosen goes into the answer file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/window_glue.h"
#include "app/window_scale.h"
#include "play/disc_drives.h"
#include "build_update/update_info.h"
#include "core/home_logic.h"
#include "core/host_env.h"
#include "core/imgui_impl_raylib.h"
#include "core/ui_input.h"
#include "imgui.h"
#include "pages/page_records.h"
#include "pages/home_screen.h"
#include "raylib.h"
#include "state/launcher_state.h"
#include "widgets/ui.h"

using namespace launcher;

namespace {

std::filesystem::path gAnswerFile;

void keepChosen(LauncherState&, const std::filesystem::path& chosen) {
  std::ofstream(gAnswerFile, std::ios::binary) << chosen.string();
}

void openDiscPick(LauncherState& state, FilePick& pick, const char* devRoot, const char* sysRoot,
                  const char* startFolder) {
  FilePickRequest request;
  request.title = "Choose the game disc";
  request.hint = "A disc image, a folder holding the extracted disc, or a drive with the disc in.";
  request.mode = BrowseMode::ChooseFolder;
  request.rule = [](const std::filesystem::path& path, bool isFolder) { return isFolder || path.extension() == ".iso"; };
  request.startFolder = startFolder;
  request.extraShortcuts = discDriveShortcuts(listDiscDrives(devRoot, sysRoot));
  request.drivesChoosable = true;
  request.onChosen = keepChosen;
  pick.start(state, std::move(request));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <dev root> <sys root> <start folder> <answer file>\n", argv[0]);
    return 1;
  }
  gAnswerFile = argv[4];
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT);
  InitWindow(820, 640, "Quillon Launcher");
  SetExitKey(KEY_NULL);
  SetTargetFPS(30);  // no frame waiter here: the cap keeps an idle Xvfb run cheap

  LauncherState state;
  const HostFlags host = detectHost(processEnvironment());
  state.couchMode = host.couchMode;
  state.gameMode = host.gameMode;
  layOutWindow(state);
  ImGui::CreateContext();
  ImGui_ImplRaylib_Init();
  installWindowGlue();  // the mouse buttons reach ImGui through it, as in the launcher
  ui::applyTheme(state.uiScale);
  PageRecords records;
  records.fonts = ui::loadFonts(GetWindowScaleDPI().y, IsWindowState(FLAG_WINDOW_HIGHDPI));

  openDiscPick(state, records.filePick, argv[1], argv[2], argv[3]);
  while (!WindowShouldClose()) {
    BeginDrawing();
    ClearBackground(Color{ui::kClearColour[0], ui::kClearColour[1], ui::kClearColour[2], 255});
    ImGui_ImplRaylib_NewFrame(GetFrameTime());
    processFrameInput(state);
    ImGui::NewFrame();
    drawHomeScreen(state, records, readHomeFacts(*records.update));
    ImGui_ImplRaylib_EndFrame();
    EndDrawing();
  }
  removeWindowGlue();
  ImGui_ImplRaylib_Shutdown();
  ImGui::DestroyContext();
  CloseWindow();
  return 0;
}
