// The LAN page: host a game for this network, or join one of the games the LAN
// worker found. The worker starts the first time the page is drawn with an
// eos.ini in place; the page only reads its status and a copy of its list.
// Lobby names and ids come from other players and are drawn as plain text.
#include <string>
#include <vector>

#include "base/translate.h"
#include "coop/eos_ini.h"
#include "coop/lan_worker.h"
#include "imgui.h"
#include "misc/cpp/imgui_stdlib.h"
#include "pages/onscreen_keyboard.h"
#include "pages/page_records.h"
#include "pages/pages.h"
#include "play/game_launch.h"
#include "settings/settings.h"
#include "state/launcher_state.h"
#include "widgets/icons.h"
#include "widgets/text.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

void drawNameRow(LauncherState& state, KeyboardSession& keyboard) {
  LauncherSettings& s = state.settings;
  ui::settingRow(tr("Your name"));
  ImGui::PushID("Your name");
  ImGui::InputTextWithHint("##v", tr("Player"), &s.net_name);
  if (wantsOnscreenKeyboard(state)) openOnscreenKeyboard(keyboard, s, &LauncherSettings::net_name, KeyboardLayout::Text);
  ImGui::PopID();
  ui::helpText(tr("Shown to others when you host."));
}

void drawDelayRow(LauncherSettings& s) {
  ui::settingRow(tr("Input delay"));
  ui::inputDelaySlider("##lobbydelay", s.net_delay);
  ui::helpText(tr("Used when you host. Joining takes the host's value."));
}

void drawActions(LauncherState& state, LanWorker& lan) {
  ImGui::SetCursorPosX(ui::valueColumn());
  if (ImGui::Button(ui::iconLabel(kIconServer, tr("Host on LAN")).c_str())) {
    state.settings.net_mode = kNetHost;
    launchGame(state);
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(isLanBusy(lan));
  if (ImGui::Button(ui::iconLabel(kIconArrowsRotate, tr("Refresh")).c_str())) requestLanRefresh(lan);
  ImGui::EndDisabled();
  ui::helpText(
      tr("Hosting starts the game; it waits at the start until someone on your network joins, then leaves the "
         "list. Both PCs still need internet for the Epic sign-in; the game traffic itself stays on your network."));
}

// A failed sign-in ends the worker's run; Try again, right under its text,
// signs in anew (Refresh does the same), so a network that came back is used.
void drawStatusLine(LanWorker& lan) {
  const std::string status = lanStatusText(lan);
  if (lanStatusIsError(lan)) ui::colouredTextWrapped(ui::kAmber, ui::iconLabel(kIconWarning, status));
  else ui::mutedText(status);
  if (lanSignInFailed(lan) && ImGui::Button(ui::iconLabel(kIconArrowsRotate, tr("Try again")).c_str())) {
    retryLanSignIn(lan);
  }
  ImGui::Spacing();
}

// One row; true when its Join was pressed.
bool drawLobbyRow(const LobbyInfo& lobby, const std::string& joinLabel) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(lobby.name.c_str());
  if (lobby.isThisPc) {
    ImGui::SameLine();
    ui::mutedText(tr("(this PC)"));
  }
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  // TRANSLATORS: a game's input delay in frames; the English says "frames" for every count.
  ImGui::TextUnformatted(trn("%d frames", "%d frames", static_cast<unsigned long>(lobby.delay), lobby.delay).c_str());
  ImGui::TableNextColumn();
  ImGui::BeginDisabled(lobby.isThisPc);
  const bool pressed = ImGui::SmallButton(joinLabel.c_str());
  ImGui::EndDisabled();
  return pressed;
}

void drawLobbyTable(LauncherState& state, LanWorker& lan) {
  const std::vector<LobbyInfo> lobbies = copyLobbyList(lan);
  if (lobbies.empty()) return;
  const float fs = ImGui::GetFontSize();
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_PadOuterX;
  if (!ImGui::BeginTable("lobbies", 3, flags)) return;
  // TRANSLATORS: the headers of the list of games on the network: who hosts, and the input delay.
  ImGui::TableSetupColumn(trc("the player who hosts", "Host"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(tr("Delay"), ImGuiTableColumnFlags_WidthFixed, 6 * fs);
  ImGui::TableSetupColumn("##join", ImGuiTableColumnFlags_WidthFixed, 6 * fs);
  ImGui::TableHeadersRow();
  const std::string joinLabel = ui::iconLabel(kIconRightToBracket, tr("Join"));
  const LobbyInfo* joined = nullptr;
  for (size_t i = 0; i < lobbies.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (drawLobbyRow(lobbies[i], joinLabel)) joined = &lobbies[i];
    ImGui::PopID();
  }
  ImGui::EndTable();
  if (joined != nullptr) {
    applyJoinSettings(state.settings, *joined);
    launchGame(state);
  }
}

}  // namespace

void drawLanPage(LauncherState& state, PageRecords& records) {
  LanWorker& lan = records.lan;
  ui::sectionHeader(ui::iconLabel(kIconNetworkWired, "LAN").c_str());
  const std::filesystem::path eosIni = findEosIni(state.gameExecutable);
  if (eosIni.empty()) {
    const std::string notice =
        ui::iconLabel(kIconWarning, tr("LAN play needs eos.ini in the launcher's folder (see the Co-op tab)."));
    ui::colouredTextWrapped(ui::kAmber, notice);
    return;
  }
  startLanWorker(eosIni, lan);
  drawNameRow(state, records.keyboard);
  drawDelayRow(state.settings);
  drawActions(state, lan);
  ui::sectionHeader(tr("Games on your network"));
  drawStatusLine(lan);
  drawLobbyTable(state, lan);
}

}  // namespace launcher
