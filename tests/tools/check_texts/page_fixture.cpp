// A page as the text check sees it, for the check's own test: every line
// marked MISS must be reported, and no other line. Never built.
#include "base/translate.h"

namespace {

// Texts kept in a table are marked there and translated where they are shown.
const char* const kModes[] = {N_("Off"), N_("Host"), N_("Join")};
constexpr const char* kDialogTitle = "Remove the mod";  // MISS: a title kept in a constant

void drawFixturePage(State& state) {
  ui::sectionHeader(tr("Co-op"));
  if (ImGui::Button("Install mod...")) install(state);  // MISS: a button's label
  if (ImGui::Button(tr("Cancel"))) cancel(state);
  if (ImGui::Button((std::string(tr("Cancel")) + "##install").c_str())) cancel(state);
  if (ImGui::SmallButton("Retry##lan")) retry(state);  // MISS: the label before an ID
  ImGui::InputText("##name", &state.name);
  ImGui::Text("%d%%", state.percent);
  ImGui::TextUnformatted(state.name.c_str());
  ui::helpText(state.gameMode ? "Fills the screen." : tr("Can be resized."));  // MISS: one side of a choice
  ui::mutedText(tr(state.host ? "Waiting for a friend." : "Joining."));  // MISS: xgettext cannot read it
  ui::settingRow("Steam");  // a name stays as it is
  ui::settingRow("eos.ini");  // so does a file's
  // ImGui::Button("Not drawn"): in a comment
  ImGui::SetTooltip("%s", tr("Open this mod's folder"));
  ImGui::TextUnformatted(trn("%d mod", "%d mods", state.mods, state.mods).c_str());
  ImGui::TextUnformatted(tr(kModes[state.mode]));
}

void useChosenFile(State& state, const std::string& path) {
  if (path.empty()) {
    state.statusText = "Nothing was chosen, so the game files stay as they are.";  // MISS: a status sentence
    return;
  }
  state.statusText = trf("Cannot start %s: %s", path.c_str(), why(path).c_str());
  state.statusText = "Cannot open " + path + ".";  // MISS: a glued status
  state.lastMessage = tr("The backup is done.");
  std::fprintf(stderr, "Cannot write the log: %s\n", path.c_str());  // the terminal's log, not the screen
  state.settings.elf = "SLES_246.80";
}

std::string whyNot(bool running) {
  if (running) return "Wait for the copy to end.";  // MISS: a sentence for the player
  return tr("Choose a disc first.");
}

}  // namespace
