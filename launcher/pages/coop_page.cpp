// The Co-op page: mode, name, the join code (shown when hosting, entered when
// joining), input delay, and whether eos.ini is in place. The code field keeps
// the "XXXX-XXXX" form while the player types; the rest binds straight to the
// co-op settings. A gamepad player gets the on-screen keyboard for the name and
// the code. In Game Mode the desktop-only buttons (Paste, Choose...,
// Launcher folder) are left out.
#include <string>

#include "base/translate.h"
#include "coop/eos_ini.h"
#include "coop/join_code.h"
#include "imgui.h"
#include "misc/cpp/imgui_stdlib.h"
#include "pages/onscreen_keyboard.h"
#include "pages/page_records.h"
#include "pages/pages.h"
#include "play/game_launch.h"
#include "process/desktop.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "widgets/icons.h"
#include "widgets/text.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

constexpr ImVec4 kPaleAmber{1.0f, 0.8f, 0.4f, 1.0f};

// ---------------------------------------------------------------------------
// Mode and name

void drawModeRow(LauncherSettings& s) {
  ui::settingRow(tr("Mode"));
  ImGui::PushID("Mode");
  const bool valid = s.net_mode >= 0 && s.net_mode < kNetModeOptions.size();
  if (ImGui::BeginCombo("##v", valid ? tr(kNetModeOptions.labels[s.net_mode]) : "")) {
    for (int i = 0; i < kNetModeOptions.size(); ++i) {
      if (ImGui::Selectable(tr(kNetModeOptions.labels[i]), i == s.net_mode)) s.net_mode = i;
      if (i == s.net_mode) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
  ui::helpText(
      tr("Two players in one game over the internet: the host plays controller 1, the friend who joins plays "
         "controller 2. Both need the same game build and mods."));
}

void drawHoldNotice(bool host) {
  const char* notice = host ? tr("The game holds at the start until your friend joins. Set Mode to Off to play alone.")
                            : tr("Start after the host: their game waits for you at the start.");
  ui::colouredTextWrapped(kPaleAmber, ui::iconLabel(kIconCircleInfo, notice));
}

void drawNameRow(LauncherState& state, KeyboardSession& keyboard, bool host) {
  LauncherSettings& s = state.settings;
  ui::settingRow(tr("Your name"));
  ImGui::PushID("Your name");
  ImGui::InputTextWithHint("##v", host ? tr("Host") : tr("Guest"), &s.net_name);
  if (wantsOnscreenKeyboard(state)) openOnscreenKeyboard(keyboard, s, &LauncherSettings::net_name, KeyboardLayout::Text);
  ImGui::PopID();
}

// ---------------------------------------------------------------------------
// Join code

void drawHostCodeRow() {
  ui::settingRow(tr("Join code"));
  const std::string code = readNetplayCode(netplayCodeFile());
  if (!code.empty()) {
    ImGui::TextUnformatted(code.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton(ui::iconLabel(kIconCopy, tr("Copy")).c_str())) ImGui::SetClipboardText(code.c_str());
  } else {
    ui::mutedText(tr("Shown here after you host once"));
  }
  ui::helpText(
      tr("Send it to your friend. It stays the same on this PC, so they only need it once. The game also prints it "
         "in its console when you host."));
}

// UserData: the page records' joinCodeLength, the one value the page keeps
// (the code field's length after its last edit).
int joinCodeCallback(ImGuiInputTextCallbackData* data) {
  int& rememberedLength = *static_cast<int*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    const unsigned c = filterJoinCodeChar(data->EventChar);
    if (c == 0) return 1;
    data->EventChar = static_cast<ImWchar>(c);
    return 0;
  }
  if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
    const JoinCodeEdit edit = editJoinCode(std::string(data->Buf, data->BufTextLen), data->CursorPos,
                                           rememberedLength);
    if (edit.changed) {
      data->DeleteChars(0, data->BufTextLen);
      data->InsertChars(0, edit.text.c_str(), edit.text.c_str() + edit.text.size());
      data->CursorPos = data->SelectionStart = data->SelectionEnd = edit.cursor;
    }
    rememberedLength = data->BufTextLen;
  }
  return 0;
}

// imgui_stdlib keeps `code` sized to the field and hands every other event
// (the filter, the edit) on to joinCodeCallback.
void drawJoinCodeField(std::string& code, int& rememberedLength) {
  const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit;
  ImGui::InputTextWithHint("##v", "XXXX-XXXX", &code, flags, joinCodeCallback, &rememberedLength);
  if (!ImGui::IsItemActive()) rememberedLength = static_cast<int>(code.size());
}

void drawJoinCodeRow(LauncherState& state, PageRecords& records) {
  LauncherSettings& s = state.settings;
  ui::settingRow(tr("Host's code"));
  ImGui::PushID("Host's code");
  drawJoinCodeField(s.net_code, records.joinCodeLength);
  if (wantsOnscreenKeyboard(state)) {
    openOnscreenKeyboard(records.keyboard, s, &LauncherSettings::net_code, KeyboardLayout::JoinCode);
  }
  ImGui::PopID();

  ImGui::SetCursorPosX(ui::valueColumn());
  if (!state.gameMode) {
    if (ImGui::SmallButton(ui::iconLabel(kIconPaste, tr("Paste")).c_str())) {
      if (const char* clipboard = ImGui::GetClipboardText()) s.net_code = joinCodeFromPaste(clipboard);
    }
    ImGui::SameLine();
  }
  if (ImGui::SmallButton(ui::iconLabel(kIconDeleteLeft, tr("Clear")).c_str())) s.net_code.clear();
  ImGui::Spacing();
}

void drawDelayRow(LauncherSettings& s) {
  ui::settingRow(tr("Input delay"));
  // TRANSLATORS: the input delay slider's value; %d is from 1 to 10.
  ui::inputDelaySlider("##delay", s.net_delay);
  ui::helpText(tr("Both players must use the same value. Raise it if the game stutters on a slow connection."));
}

// ---------------------------------------------------------------------------
// eos.ini

// The copy is readable by its owner only: the file holds the client secret.
// A failure shows as Missing.
void installChosenEosIni(LauncherState&, const std::filesystem::path& chosen) { installEosIni(chosen); }

void chooseEosIni(LauncherState& state, FilePick& pick) {
  FilePickRequest request;
  request.title = tr("Choose eos.ini");
  request.hint = tr("Only an .ini file can be chosen.");
  request.rule = [](const std::filesystem::path& path, bool isFolder) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return !isFolder && ext == ".ini";
  };
  request.onChosen = installChosenEosIni;
  pick.start(state, std::move(request));
}

void drawEosRow(LauncherState& state, FilePick& pick, bool host) {
  ui::sectionHeader("Epic Online Services");
  ui::settingRow("eos.ini");
  if (!findEosIni(state.gameExecutable).empty()) ui::colouredText(ui::kAccent, ui::iconLabel(kIconCheck, tr("Found")));
  else ui::colouredText(ui::kAmber, ui::iconLabel(kIconWarning, tr("Missing")));
  if (!state.gameMode) {
    ImGui::SameLine();
    ImGui::BeginDisabled(pick.isOpen());  // one dialog at a time
    if (ImGui::SmallButton(tr("Choose..."))) chooseEosIni(state, pick);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::SmallButton(ui::iconLabel(kIconFolderOpen, tr("Launcher folder")).c_str())) {
      openWithDesktop(launcherFolder().string());
    }
  }
  ui::helpText(host ? tr("Your Epic Developer Portal IDs (see eos.ini.example). Give the same file to your friend, and "
                         "only to them: it holds your client secret.")
                    : tr("Get eos.ini from the host and put it in the launcher's folder."));
}

}  // namespace

void drawCoopPage(LauncherState& state, PageRecords& records) {
  LauncherSettings& s = state.settings;
  ui::sectionHeader(ui::iconLabel(kIconUsers, tr("Online co-op")).c_str());
  drawModeRow(s);
  if (s.net_mode != kNetHost && s.net_mode != kNetJoin) return;
  const bool host = s.net_mode == kNetHost;
  drawHoldNotice(host);
  drawNameRow(state, records.keyboard, host);
  if (host) drawHostCodeRow();
  else drawJoinCodeRow(state, records);
  drawDelayRow(s);
  drawEosRow(state, records.filePick, host);
}

}  // namespace launcher
