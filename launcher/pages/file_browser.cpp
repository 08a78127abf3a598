// The file browser's window: the way up and the folder shown, a message when
// a folder cannot be opened, the shortcuts on the left, the folder's entries
// on the right, and under them what may be chosen, the buttons and, with a
// gamepad, its hint. What happens is decided by the model (file_browser_model.h);
// this file only lays it out and turns presses into one action per frame.
#include "pages/file_browser.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/translate.h"
#include "imgui.h"
#include "widgets/icons.h"
#include "widgets/pad_hints.h"
#include "widgets/text.h"
#include "widgets/ui.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The window's ID stays the same whatever its title.
constexpr const char* kPopupId = "###fileBrowser";

struct Action {
  enum class Kind { None, Open, Up, Choose, Cancel };
  Kind kind = Kind::None;
  fs::path path;
};

const char* shortcutIcon(BrowserShortcut::Kind kind) {
  switch (kind) {
    case BrowserShortcut::Kind::Home: return kIconHouse;
    case BrowserShortcut::Kind::LauncherFolder: return kIconFolderOpen;
    case BrowserShortcut::Kind::Drive: return kIconHardDrive;
    case BrowserShortcut::Kind::DiscDrive: return kIconCompactDisc;
  }
  return kIconFolder;
}

// ---------------------------------------------------------------------------
// Parts of the window

void drawFolderRow(const FileBrowserModel& model, Action& action) {
  ImGui::BeginDisabled(!model.hasParent());
  if (ImGui::Button(ui::iconLabel(kIconArrowUp, tr("Up")).c_str())) action = {Action::Kind::Up, {}};
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(model.folder().c_str());
  if (!model.message().empty()) ui::colouredTextWrapped(ui::kAmber, ui::iconLabel(kIconWarning, model.message()));
}

void pushListLook() {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
}

// A drive that cannot be chosen (no disc in) is dimmed and, like a dimmed
// file, skipped by the cursor.
void drawShortcuts(const FileBrowserRequest& request, const FileBrowserModel& model, float width, float height,
                   Action& action) {
  pushListLook();
  ImGui::BeginChild("places", ImVec2(width, height), ImGuiChildFlags_AlwaysUseWindowPadding | ImGuiChildFlags_NavFlattened);
  ImGui::PopStyleColor();
  for (const BrowserShortcut& s : request.shortcuts) {
    ImGui::PushID(s.path.c_str());
    const ShortcutUse use = shortcutUse(s, request.drivesChoosable);
    const bool here = s.path == model.folder();
    const std::string label = ui::iconLabel(shortcutIcon(s.kind), s.label);
    const bool cut = ImGui::CalcTextSize(label.c_str()).x > ImGui::GetContentRegionAvail().x;
    ImGui::BeginDisabled(use == ShortcutUse::None);
    if (ImGui::Selectable(label.c_str(), here)) {
      action = {use == ShortcutUse::Choose ? Action::Kind::Choose : Action::Kind::Open, s.path};
    }
    // A label cut at the edge is shown whole under the mouse or the cursor.
    if (cut) ImGui::SetItemTooltip("%s", label.c_str());
    ImGui::EndDisabled();
    ImGui::PopID();
  }
  ImGui::EndChild();
}

// One row; a file that may not be chosen is shown dimmed and is skipped by the
// cursor. `focus`: the cursor moves here this frame.
void drawEntry(const BrowserEntry& entry, bool focus, bool gamepad, Action& action) {
  const bool enabled = entry.isFolder || entry.choosable;
  if (focus) {
    ImGui::SetKeyboardFocusHere();
    if (gamepad) ImGui::SetNavCursorVisible(true);
  }
  ImGui::BeginDisabled(!enabled);
  const std::string label = ui::iconLabel(entry.isFolder ? kIconFolder : kIconFile, entry.name);
  if (ImGui::Selectable(label.c_str(), false)) {
    action = {entry.isFolder ? Action::Kind::Open : Action::Kind::Choose, entry.path};
  }
  ImGui::EndDisabled();
}

void drawEntries(FileBrowserModel& model, bool gamepad, float height, Action& action) {
  pushListLook();
  ImGui::BeginChild("entries", ImVec2(0, height), ImGuiChildFlags_AlwaysUseWindowPadding | ImGuiChildFlags_NavFlattened);
  ImGui::PopStyleColor();
  int focus = -1;
  if (!model.takeFocus(focus)) focus = -1;
  if (model.entries().empty() && model.message().empty()) ui::mutedText(tr("This folder is empty."));
  const int count = static_cast<int>(model.entries().size());
  ImGuiListClipper clipper;
  clipper.Begin(count);
  if (focus >= 0) clipper.IncludeItemByIndex(focus);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      ImGui::PushID(i);
      drawEntry(model.entries()[static_cast<size_t>(i)], i == focus, gamepad, action);
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
}

float footerHeight() {
  const ImGuiStyle& style = ImGui::GetStyle();
  return ImGui::GetTextLineHeightWithSpacing() + ImGui::GetFrameHeight() + style.ItemSpacing.y;
}

void drawFooter(const FileBrowserRequest& request, const FileBrowserModel& model, bool gamepad, PadKind pad,
                Action& action) {
  ui::mutedText(request.hint);
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  if (request.mode == BrowseMode::ChooseFolder) {
    ImGui::BeginDisabled(!model.folderChoosable());
    if (ImGui::Button(tr("Choose this folder"))) action = {Action::Kind::Choose, model.folder()};
    ImGui::EndDisabled();
    ImGui::SameLine();
  }
  if (ImGui::Button(tr("Cancel"))) action = {Action::Kind::Cancel, {}};
  if (gamepad) {
    // TRANSLATORS: what the pad's buttons do in the file browser, shown beside the buttons' symbols.
    const ui::PadHints hints = {{PadControl::Confirm, tr("open")}, {PadControl::Back, tr("up one folder")}};
    const ImVec2 size = ui::padHintsSize(pad, hints);
    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - size.x));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (ImGui::GetFrameHeight() - size.y) / 2);
    ui::padHintLine(pad, hints);
  }
}

// B and Backspace go up; B at the top, and Escape, close.
void readKeys(const FileBrowserModel& model, Action& action) {
  if (action.kind != Action::Kind::None) return;
  const bool back = ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false);
  if (back || ImGui::IsKeyPressed(ImGuiKey_Backspace, false)) {
    if (model.hasParent()) action = {Action::Kind::Up, {}};
    else if (back) action = {Action::Kind::Cancel, {}};
  } else if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
    action = {Action::Kind::Cancel, {}};
  }
}

// 13 font sizes, wider for a longer place (a disc's label) as far as a third
// of the window allows; beyond that the label is cut at the edge (and shown
// whole in a tooltip).
float placesWidth(const std::vector<BrowserShortcut>& shortcuts) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float widest = 0;
  for (const BrowserShortcut& s : shortcuts) {
    widest = std::max(widest, ImGui::CalcTextSize(ui::iconLabel(shortcutIcon(s.kind), s.label).c_str()).x);
  }
  const float wanted = std::max(13 * ImGui::GetFontSize(), widest + 2 * style.WindowPadding.x);
  return std::min(wanted, ImGui::GetContentRegionAvail().x * 0.35f);
}

void drawContents(const FileBrowserRequest& request, FileBrowserModel& model, bool gamepad, PadKind pad,
                  Action& action) {
  const float fs = ImGui::GetFontSize();
  drawFolderRow(model, action);
  ImGui::Spacing();
  const float height = std::max(4 * fs, ImGui::GetContentRegionAvail().y - footerHeight());
  drawShortcuts(request, model, placesWidth(request.shortcuts), height, action);
  ImGui::SameLine();
  drawEntries(model, gamepad, height, action);
  drawFooter(request, model, gamepad, pad, action);
  readKeys(model, action);
}

}  // namespace

void FileBrowser::open(FileBrowserRequest request) {
  request_ = std::move(request);
  model_ = std::make_unique<FileBrowserModel>(request_.mode, request_.rule);
  model_->openFolder(request_.startFolder);
  popupRequested_ = true;
}

FileBrowser::Outcome FileBrowser::draw(bool gamepad, fs::path& chosen, PadKind pad) {
  if (!model_) return Outcome::Closed;
  const std::string name = request_.title + kPopupId;
  if (popupRequested_) {
    ImGui::OpenPopup(name.c_str());
    popupRequested_ = false;
  }
  const float fs = ImGui::GetFontSize();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(std::min(48 * fs, viewport->Size.x - 2 * fs),
                                  std::min(34 * fs, viewport->Size.y - 2 * fs)));
  if (!ImGui::BeginPopupModal(name.c_str(), nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize)) {
    model_.reset();  // closed from outside: nothing was chosen
    return Outcome::Cancelled;
  }
  Action action;
  drawContents(request_, *model_, gamepad, pad, action);
  Outcome outcome = Outcome::Open;
  switch (action.kind) {
    case Action::Kind::None: break;
    case Action::Kind::Open: model_->openFolder(action.path); break;
    case Action::Kind::Up: model_->goUp(); break;
    case Action::Kind::Choose:
      chosen = action.path;
      outcome = Outcome::Chosen;
      break;
    case Action::Kind::Cancel: outcome = Outcome::Cancelled; break;
  }
  if (outcome != Outcome::Open) {
    ImGui::CloseCurrentPopup();
    model_.reset();
  }
  ImGui::EndPopup();
  return outcome;
}

}  // namespace launcher
