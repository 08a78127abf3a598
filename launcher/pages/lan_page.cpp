// The LAN page: host a game for this network, or join one of the games the LAN
// worker found. The worker starts the first time the page is drawn with an
// eos.ini in place; the page only reads its status and a copy of its list.
// Lobby names and ids come from other players and are drawn as plain text.
#include <cstring>
#include <string>
#include <vector>

#include "coop/eos_ini.h"
#include "coop/lan_worker.h"
#include "imgui.h"
#include "pages/pages.h"
#include "play/game_launch.h"
#include "settings/settings.h"
#include "state/launcher_state.h"
#include "widgets/icons.h"
#include "widgets/ui.h"

namespace {

std::string iconText(const char* icon, const char* text) { return std::string(icon) + "  " + text; }

void mutedText(const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void drawNameRow(LauncherSettings& s) {
  ui::settingRow("Your name");
  ImGui::PushID("Your name");
  char buffer[256] = {};
  std::strncpy(buffer, s.net_name.c_str(), sizeof buffer - 1);
  if (ImGui::InputTextWithHint("##v", "Player", buffer, sizeof buffer)) s.net_name = buffer;
  ImGui::PopID();
  ui::helpText("Shown to others when you host.");
}

void drawDelayRow(LauncherSettings& s) {
  ui::settingRow("Input delay");
  ImGui::SliderInt("##lobbydelay", &s.net_delay, 1, 10, "%d frames", ImGuiSliderFlags_AlwaysClamp);
  ui::helpText("Used when you host. Joining takes the host's value.");
}

void drawActions(LauncherState& state) {
  ImGui::SetCursorPosX(ui::valueColumn());
  if (ImGui::Button(iconText(kIconServer, "Host on LAN").c_str())) {
    state.settings.net_mode = kNetHost;
    launchGame(state);
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(isLanBusy());
  if (ImGui::Button(iconText(kIconArrowsRotate, "Refresh").c_str())) requestLanRefresh();
  ImGui::EndDisabled();
  ui::helpText(
      "Hosting starts the game; it waits at the start until someone on your network joins, then leaves the "
      "list. Both PCs still need internet for the Epic sign-in; the game traffic itself stays on your network.");
}

void drawStatusLine() {
  const std::string status = lanStatusText();
  if (lanStatusIsError()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::kAmber);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted((std::string(kIconWarning) + "  " + status).c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  } else {
    mutedText(status.c_str());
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
    mutedText("(this PC)");
  }
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  ImGui::Text("%d frames", lobby.delay);
  ImGui::TableNextColumn();
  ImGui::BeginDisabled(lobby.isThisPc);
  const bool pressed = ImGui::SmallButton(joinLabel.c_str());
  ImGui::EndDisabled();
  return pressed;
}

void drawLobbyTable(LauncherState& state) {
  const std::vector<LobbyInfo> lobbies = copyLobbyList();
  if (lobbies.empty()) return;
  const float fs = ImGui::GetFontSize();
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_PadOuterX;
  if (!ImGui::BeginTable("lobbies", 3, flags)) return;
  ImGui::TableSetupColumn("Host", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("Delay", ImGuiTableColumnFlags_WidthFixed, 6 * fs);
  ImGui::TableSetupColumn("##join", ImGuiTableColumnFlags_WidthFixed, 6 * fs);
  ImGui::TableHeadersRow();
  const std::string joinLabel = iconText(kIconRightToBracket, "Join");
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

void drawLanPage(LauncherState& state) {
  ui::sectionHeader(iconText(kIconNetworkWired, "LAN").c_str());
  const std::filesystem::path eosIni = findEosIni(state.gameExecutable);
  if (eosIni.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::kAmber);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(
        iconText(kIconWarning, "LAN play needs eos.ini in the launcher's folder (see the Co-op tab).").c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    return;
  }
  startLanWorker(eosIni);
  drawNameRow(state.settings);
  drawDelayRow(state.settings);
  drawActions(state);
  ui::sectionHeader("Games on your network");
  drawStatusLine();
  drawLobbyTable(state);
}
