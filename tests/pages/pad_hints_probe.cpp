// The launcher's window with a pad of a given kind in the player's hands and
// a failed game start's message open inside it, for the screenshot test: the
// window, host detection, layout, theme and fonts are set up as the launcher
// does. An X server has no pad, so the probe hands the frames a connected pad
// of that kind that presses nothing.
//   pad_hints_probe xbox|playstation|nintendo
// Runs until the window is closed.
#include <cstdio>
#include <cstring>

#include "app/window_glue.h"
#include "app/window_scale.h"
#include "build_update/update_info.h"
#include "core/home_logic.h"
#include "core/host_env.h"
#include "core/imgui_impl_raylib.h"
#include "core/ui_input.h"
#include "imgui.h"
#include "pages/home_screen.h"
#include "pages/page_records.h"
#include "play/game_launch.h"
#include "raylib.h"
#include "state/launcher_state.h"
#include "widgets/ui.h"

using namespace launcher;

int main(int argc, char** argv) {
  InputSnapshot pad;
  pad.pad.available = true;
  if (argc == 2 && std::strcmp(argv[1], "xbox") == 0) pad.pad.kind = PadKind::Xbox;
  else if (argc == 2 && std::strcmp(argv[1], "playstation") == 0) pad.pad.kind = PadKind::PlayStation;
  else if (argc == 2 && std::strcmp(argv[1], "nintendo") == 0) pad.pad.kind = PadKind::Nintendo;
  else {
    std::fprintf(stderr, "usage: %s xbox|playstation|nintendo\n", argv[0]);
    return 1;
  }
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
  installWindowGlue();
  ui::applyTheme(state.uiScale);
  PageRecords records;
  records.fonts = ui::loadFonts(GetWindowScaleDPI().y, IsWindowState(FLAG_WINDOW_HIGHDPI));

  // The message as a failed start in this layout leaves it, with both ways forward.
  PlayerMessage message = gameStartFailure("Cannot start ps2EntryRunner: Permission denied");
  message.steps = {MessageStep::TryGameStartAgain, MessageStep::BuildGame};
  state.messages.push_back(message);
  while (!WindowShouldClose()) {
    BeginDrawing();
    ClearBackground(Color{ui::kClearColour[0], ui::kClearColour[1], ui::kClearColour[2], 255});
    ImGui_ImplRaylib_NewFrame(GetFrameTime());
    ImGui_ImplRaylib_ProcessInput();
    applyInputSupplements(state, pad);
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
