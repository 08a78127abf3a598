// Stands in for the launcher program in the tests that need a launcher folder
// of their own: copied there as QuillonLauncher, it loads launcher.ini, draws
// the Co-op or LAN page with the UI harness, presses one button and prints
// what that left behind ("key=value" lines). A game it started is waited for.
//
//   page_probe host-code      Co-op page, host mode: the code shown, then Copy
//   page_probe choose-eos     Co-op page: Choose... (a file picker on PATH answers)
//   page_probe lan-join <row> LAN page: waits for the list, then Join on that row
//   page_probe lan-host       LAN page: Host on LAN
//
// QLN_PROBE_NETWORKS gives this PC's networks in the lobby text form, so the
// LAN search runs on any machine.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "coop/lan_worker.h"
#include "lan_support.h"
#include "page_frame.h"
#include "pages/file_pick.h"
#include "pages/pages.h"
#include "process/child_process.h"
#include "settings/install_layout.h"
#include "settings/settings.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

using page_ui::PageFrame;

std::vector<PrivateNetwork> probeNetworks() {
  const char* text = std::getenv("QLN_PROBE_NETWORKS");
  return parseNetworkList(text ? text : "");
}

void waitForGame(LauncherState& state) {
  if (!state.game) return;
  int32_t code = 0;
  while (state.game.poll(code)) usleep(5000);
  state.game.close();
  std::printf("game_exit=%d\n", code);
}

void printSettings(const LauncherState& state) {
  std::printf("status=%s\nstarted=%d\nnet_mode=%d\nnet_code=%s\nnet_delay=%d\n", state.statusText.c_str(),
              static_cast<bool>(state.game), state.settings.net_mode, state.settings.net_code.c_str(),
              state.settings.net_delay);
}

int hostCode(UiHarness& ui) {
  PageFrame page(ui, drawCoopPage);
  page.frames(2);
  const std::string copy = std::string(kIconCopy) + "  Copy";
  std::printf("placeholder=%d\ncopy_button=%d\n", page.shows("Shown here after you host once"),
              !page.findAll(copy).empty());
  ImGui::SetClipboardText("(nothing copied)");
  page.click(copy);
  std::printf("clipboard=%s\n", ImGui::GetClipboardText());
  return 0;
}

int chooseEos(UiHarness& ui) {
  PageFrame page(ui, drawCoopPage);
  page.frames(2);
  if (!page.click("Choose...")) return 2;
  // The picker answers in its own time; the frames go on, taking its answer
  // as the tab host does, until it has (at most a minute).
  const auto drawWithPick = [&] {
    page.draw()();
    ui.records.filePick.draw(ui.state);
  };
  for (int i = 0; i < 6000 && ui.records.filePick.isOpen(); ++i) {
    ui.frame(drawWithPick);
    usleep(10000);
  }
  page.frame();
  std::printf("found=%d\n", page.shows(std::string(kIconCheck) + "  Found"));
  return 0;
}

// Draws the LAN page until the worker is done and has a list (or 30 s passed).
bool waitForLobbies(UiHarness& ui, PageFrame& page) {
  return lan_test::waitFor([&ui, &page] {
    page.frame();
    return !isLanBusy(ui.records.lan) && !copyLobbyList(ui.records.lan).empty();
  });
}

int lanJoin(UiHarness& ui, int row) {
  PageFrame page(ui, drawLanPage);
  if (!waitForLobbies(ui, page)) return 2;
  page.frame();
  const std::vector<ui_hooks::Item> joins = page.findAll(std::string(kIconRightToBracket) + "  Join");
  if (row < 0 || row >= static_cast<int>(joins.size())) return 3;
  page.click(joins[row]);
  printSettings(ui.state);
  waitForGame(ui.state);
  return 0;
}

int lanHost(UiHarness& ui) {
  PageFrame page(ui, drawLanPage);
  page.frames(2);
  if (!page.click(std::string(kIconServer) + "  Host on LAN")) return 2;
  printSettings(ui.state);
  waitForGame(ui.state);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string command = argv[1];
  UiHarness ui;
  ui.state.settings = loadSettings();
  ui.state.gameExecutable = launcherFolder() / "extracted" / "SLES_246.80";
  static bool hidden = false;
  ui.state.hideWindow = [] { hidden = true; };
  ui.records.lan.ownNetworks = probeNetworks;

  int result = 1;
  if (command == "host-code") result = hostCode(ui);
  else if (command == "choose-eos") result = chooseEos(ui);
  else if (command == "lan-join" && argc > 2) result = lanJoin(ui, std::atoi(argv[2]));
  else if (command == "lan-host") result = lanHost(ui);
  std::printf("hidden=%d\n", hidden);
  stopLanWorker(ui.records.lan);
  return result;
}
