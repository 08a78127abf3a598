// Drawing of the home screen. What it shows and what its clicks do come from
// home_logic; this file only lays it out.
#include "pages/home_screen.h"

#include <algorithm>
#include <functional>
#include <cstdio>
#include <string>

#include "base/translate.h"
#include "build_update/build_runner.h"
#include "build_update/update_download.h"
#include "core/home_logic.h"
#include "imgui.h"
#include "page_logic/version_options.h"
#include "pages/disc_setup_pick.h"
#include "pages/game_end_dialogs.h"
#include "pages/page_records.h"
#include "pages/pages.h"
#include "pages/player_message_dialog.h"
#include "play/disc_setup.h"
#include "play/game_launch.h"
#include "process/child_process.h"
#include "play/save_steps.h"
#include "process/desktop.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "widgets/gem.h"
#include "widgets/icons.h"
#include "widgets/pad_hints.h"
#include "widgets/text.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

constexpr ImGuiWindowFlags kHomeWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus;

// The dialogs' titles, translated where they open. No language change can
// happen while one is open (the choice is on a page behind it), so the title
// may serve as the popup's ID.
constexpr const char* kBuildDialog = N_("Build the game");
constexpr const char* kUpdateDialog = N_("Update Quillon");
constexpr const char* kUnsavedDialog = N_("Settings not saved");
constexpr const char* kGoBackDialog = N_("Go back to an earlier version");
constexpr const char* kReleaseNotesUrl = "https://github.com/Harrowgate/Quillon/releases/latest";

ImU32 rgb(unsigned char r, unsigned char g, unsigned char b) { return IM_COL32(r, g, b, 255); }

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------
void drawHeader(const LauncherState& state, const ui::Fonts& fonts, ImVec2 p, float H) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float fs = ImGui::GetFontSize();

  if (state.gamepadPresent) {
    // TRANSLATORS: what the pad's buttons do, shown beside the buttons' symbols in the header.
    const ui::PadHints hints = {{PadControl::Confirm, tr("select")},
                                {PadControl::Back, tr("back")},
                                {PadControl::Shoulders, tr("tabs")},
                                {PadControl::Start, tr("play")}};
    const ImVec2 size = ui::padHintsSize(state.padKind, hints);
    const float right = p.x + ImGui::GetContentRegionAvail().x;
    ui::drawPadHints(draw, ImVec2(right - size.x, p.y + (H - size.y) / 2), state.padKind, hints,
                     ImGui::GetColorU32(ImGuiCol_TextDisabled));
  }

  // The facets share their edges, so each with a soft edge of its own would let
  // the background show through the seams: the gem's outline is drawn soft
  // underneath (clockwise, as Dear ImGui's soft edges need), the facets hard on
  // top.
  GemTriangle gem[4];
  gemTriangles(p.x, p.y, H, gem);
  const ImVec2 outline[4] = {ImVec2(gem[0].ax, gem[0].ay), ImVec2(gem[1].cx, gem[1].cy),
                             ImVec2(gem[2].bx, gem[2].by), ImVec2(gem[0].bx, gem[0].by)};
  draw->AddConvexPolyFilled(outline, 4, rgb(gem[2].r, gem[2].g, gem[2].b));
  const ImDrawListFlags softEdges = draw->Flags;
  draw->Flags &= ~ImDrawListFlags_AntiAliasedFill;
  for (const GemTriangle& t : gem) {
    draw->AddTriangleFilled(ImVec2(t.ax, t.ay), ImVec2(t.bx, t.by), ImVec2(t.cx, t.cy), rgb(t.r, t.g, t.b));
  }
  draw->Flags = softEdges;

  ImGui::SetCursorScreenPos(ImVec2(p.x + 0.8f * H, p.y - 0.1f * fs));
  ImGui::PushFont(fonts.heading, ImGui::GetStyle().FontSizeBase * 1.9f);
  ImGui::TextUnformatted("Quillon");
  ImGui::PopFont();
  const float nextLine = ImGui::GetCursorScreenPos().y;
  ImGui::SetCursorScreenPos(ImVec2(p.x + 0.8f * H, nextLine - 0.35f * fs));
  ui::mutedText(tr("Hearthmoor  -  PS2 recompiled for PC"));
}

// ---------------------------------------------------------------------------
// Bottom bar
// ---------------------------------------------------------------------------
struct BarLayout {
  float y0;         // top of the bar (window-local)
  float left;       // where its left part starts (window-local)
  float right;      // content right edge (window-local)
  float W, Hb, fs;  // main button size and font size
  float textRight() const { return right - W - fs; }  // texts end a font size before the main button
};

float smallButtonWidth(const char* label) {
  return ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

// One text of the bar in `colour`, after an optional icon, in at most maxLines
// lines ending buttonsWidth before the texts' right edge, the lines centred
// in the band from `top`, `height` high. The caller puts the buttons on the
// same line afterwards.
void barText(const BarLayout& bar, const ImVec4& colour, const char* icon, const std::string& text,
             float buttonsWidth, int maxLines, float top, float height, const char* id) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float iconWidth = icon ? ImGui::CalcTextSize(icon).x + spacing : 0.0f;
  const float buttons = buttonsWidth > 0 ? buttonsWidth + spacing : 0.0f;
  const float width = std::max(bar.textRight() - bar.left - iconWidth - buttons, bar.fs);
  const ui::FittedText fit = ui::fitText(text, width, maxLines);
  const float lines = static_cast<float>(std::max<size_t>(fit.lines.size(), 1));
  const float y = top + std::max(height - lines * bar.fs, 0.0f) / 2;
  ImGui::SetCursorPos(ImVec2(bar.left, y));
  if (icon) {
    ui::colouredText(colour, icon);
    ImGui::SameLine();
  }
  ui::fittedText(colour, text, fit, id);
}

// A build's, a download's or a disc setup's progress: its text over a bar,
// with Cancel beside the download's and the disc setup's bars. `focusCancel`
// asks (once) for a gamepad's focus on Cancel.
void progressRow(const BottomBar& plan, const LauncherState& state, const BarLayout& bar, const std::string& text,
                 float fraction, bool& focusCancel, const std::function<void()>& cancel) {
  const char* cancelLabel = tr("Cancel");
  barText(bar, ImGui::GetStyleColorVec4(ImGuiCol_Text), nullptr, text, 0, 1, bar.y0, bar.fs, "##progress");
  ImGui::SetCursorPosX(bar.left);
  const float barY = ImGui::GetCursorPosY();
  const float end = bar.left + bar.right - bar.W - 2 * bar.fs;
  const float cancelWidth = plan.cancel ? smallButtonWidth(cancelLabel) + ImGui::GetStyle().ItemSpacing.x : 0.0f;
  ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ui::kAccent);
  ImGui::ProgressBar(fraction, ImVec2(std::max(end - bar.left - cancelWidth, bar.fs), 0.9f * bar.fs),
                     percentText(fraction).c_str());
  ImGui::PopStyleColor();
  if (!plan.cancel) return;
  ImGui::SameLine();
  ImGui::SetCursorPosY(barY + (0.9f * bar.fs - bar.fs) / 2);  // centred on the bar
  if (focusCancel && state.gamepadPresent) {
    ImGui::SetKeyboardFocusHere();
    ImGui::SetNavCursorVisible(true);
  }
  focusCancel = false;
  ImGui::BeginDisabled(!plan.cancelEnabled);
  if (ImGui::SmallButton(cancelLabel)) cancel();
  ImGui::EndDisabled();
}

// A button after a text of the bar, centred in the text's band: centred on
// the main button's middle when the text is alone, navigation (which looks
// along that middle line) goes from the main button straight to it.
void besideText(float top, float height, const BarLayout& bar) {
  ImGui::SameLine();
  ImGui::SetCursorPosY(top + (height - bar.fs) / 2);
}

// The offer's button, when the offer stands on the second line, lies off that
// middle line: d-pad left (or the arrow key) on the main button sends the
// focus to it on the next frame.
ImGuiID offerFocusKey() { return ImGui::GetID("##offer-focus"); }

bool leftPressed() {
  return ImGui::IsKeyPressed(ImGuiKey_GamepadDpadLeft) || ImGui::IsKeyPressed(ImGuiKey_GamepadLStickLeft) ||
         ImGui::IsKeyPressed(ImGuiKey_LeftArrow);
}

// The offer: "Quillon %s is available." with Update, or "Update failed: %s"
// with Retry; either button reopens the update dialog.
void offerRow(UpdateInfo& info, const HomeFacts& facts, const BarLayout& bar, int maxLines, float top,
              float height) {
  const bool failed = facts.downloadFailed;
  const char* button = failed ? tr("Retry") : tr("Update");
  barText(bar, failed ? ui::kAmber : ui::kAccent, nullptr, updateLineText(info, facts), smallButtonWidth(button),
          maxLines, top, height, "##offer");
  besideText(top, height, bar);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  if (storage->GetBool(offerFocusKey())) {
    ImGui::SetKeyboardFocusHere();
    ImGui::SetNavCursorVisible(true);
    storage->SetBool(offerFocusKey(), false);
  }
  if (ImGui::SmallButton(button)) info.updateDialogRequest = true;
}

// "Set up from disc..." after a text of the bar, when it is offered.
float setUpButtonWidth(const BottomBar& plan) {
  return plan.setUpFromDisc ? smallButtonWidth(tr(kSetUpFromDisc)) : 0.0f;
}

void setUpButton(LauncherState& state, FilePick& pick, const BottomBar& plan, const BarLayout& bar, float top,
                 float height) {
  if (!plan.setUpFromDisc) return;
  besideText(top, height, bar);
  ImGui::BeginDisabled(pick.isOpen());  // one dialog at a time
  if (ImGui::SmallButton(tr(kSetUpFromDisc))) pickDiscForSetup(state, pick);
  ImGui::EndDisabled();
}

void statusRow(LauncherState& state, FilePick& pick, const BottomBar& plan, const BarLayout& bar, int maxLines,
               float top, float height) {
  const ImVec4 colour = state.statusIsError ? ui::kAmber : ui::kMutedGrey;
  const char* openLogLabel = tr("Open log");
  const float buttons = plan.openLog ? smallButtonWidth(openLogLabel) : setUpButtonWidth(plan);
  barText(bar, colour, state.statusIsError ? kIconWarning : nullptr, state.statusText, buttons, maxLines, top, height,
          "##status");
  if (plan.openLog) {
    besideText(top, height, bar);
    if (ImGui::SmallButton(openLogLabel)) openWithDesktop(gameLogOf(state.gameExecutable).string());
  }
  setUpButton(state, pick, plan, bar, top, height);
}

// The not-built or ready line, alone in the bar.
void plainRow(LauncherState& state, FilePick& pick, const BottomBar& plan, const BarLayout& bar,
              const std::string& text, const char* id) {
  barText(bar, ui::kMutedGrey, nullptr, text, setUpButtonWidth(plan), 2, bar.y0, bar.Hb, id);
  setUpButton(state, pick, plan, bar, bar.y0, bar.Hb);
}

// A text alone in the bar gets two lines, centred; an error status with the
// offer under it gets one line each.
void drawBarLeft(LauncherState& state, PageRecords& records, const HomeFacts& facts, const BarLayout& bar) {
  UpdateInfo& info = *records.update;
  FilePick& pick = records.filePick;
  const BottomBar plan = bottomBar(state, facts);
  switch (plan.left) {
    case BottomBarCase::BuildRunning: {
      bool noFocus = false;
      progressRow(plan, state, bar, state.build.run.stepText, state.build.run.progress, noFocus, [] {});
      break;
    }
    case BottomBarCase::DiscSetupRunning:
      progressRow(plan, state, bar, discSetupLine(state), state.discSetup.run.progress,
                  state.discSetup.cancelFocusRequest, [&state] { cancelDiscSetup(state); });
      break;
    case BottomBarCase::UpdateBusy:
      progressRow(plan, state, bar, updateLineText(info, facts), downloadFraction(info.downloadSize, info.downloadTarget),
                  info.cancelFocusRequest, [&info] { cancelUpdateDownload(info); });
      break;
    case BottomBarCase::UpdateAvailable:
      offerRow(info, facts, bar, 2, bar.y0, bar.Hb);
      break;
    case BottomBarCase::Status:
      if (plan.offerBelowStatus) {
        statusRow(state, pick, plan, bar, 1, bar.y0, bar.fs);
        offerRow(info, facts, bar, 1, bar.y0 + bar.Hb - bar.fs, bar.fs);
      } else {
        statusRow(state, pick, plan, bar, 2, bar.y0, bar.Hb);
      }
      break;
    case BottomBarCase::NotBuilt:
      plainRow(state, pick, plan, bar, tr(kNotBuiltText), "##notbuilt");
      break;
    case BottomBarCase::Ready:
      plainRow(state, pick, plan, bar, readyLine(state), "##ready");
      break;
  }
}

void drawMainButton(LauncherState& state, UpdateInfo& info, const ui::Fonts& fonts, const HomeFacts& facts,
                    const BarLayout& bar) {
  ImGui::SetCursorPos(ImVec2(bar.right - bar.W, bar.y0));
  ImGui::PushStyleColor(ImGuiCol_Button, ui::kAccent);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::kAccentHovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::kAccentActive);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::kTextOnAccent);
  const MainButtonCase c = mainButtonCase(state, facts);
  const std::string label = mainButtonLabel(c);
  // The label is drawn a fifth larger than the body, and smaller where its
  // language's word would not fit the button whole ("WIRD AKTUALISIERT").
  float size = ImGui::GetStyle().FontSizeBase * 1.2f;
  ImGui::PushFont(fonts.body, size);
  const float room = bar.W - 2 * ImGui::GetStyle().FramePadding.x;
  const float width = ImGui::CalcTextSize(label.c_str(), nullptr, true).x;
  if (width > room && width > 0.0f) {
    ImGui::PopFont();
    size *= room / width;
    ImGui::PushFont(fonts.body, size);
  }

  if (state.focusRequest && state.gamepadPresent) {
    ImGui::SetKeyboardFocusHere();
    ImGui::SetNavCursorVisible(true);
    state.focusRequest = false;
  }
  const bool disabled = mainButtonDisabled(c);
  // Start acts like a click: only when the button itself could be clicked.
  const bool start = state.startPressed && !disabled && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  ImGui::BeginDisabled(disabled);
  const bool clicked = ImGui::Button(label.c_str(), ImVec2(bar.W, bar.Hb));
  ImGui::EndDisabled();
  if (ImGui::IsItemFocused() && leftPressed() && bottomBar(state, facts).offerBelowStatus)
    ImGui::GetStateStorage()->SetBool(offerFocusKey(), true);
  if (clicked || start) pressMainButton(state, info, c);

  ImGui::PopFont();
  ImGui::PopStyleColor(4);
}

void drawBottomBar(LauncherState& state, PageRecords& records, const HomeFacts& facts) {
  BarLayout bar;
  bar.fs = ImGui::GetFontSize();
  bar.W = 9 * bar.fs;
  bar.Hb = 2.2f * bar.fs;
  bar.y0 = ImGui::GetCursorPosY();
  bar.left = ImGui::GetCursorPosX();
  bar.right = bar.left + ImGui::GetContentRegionAvail().x;
  drawBarLeft(state, records, facts, bar);
  drawMainButton(state, *records.update, records.fonts, facts, bar);
}

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------
bool beginDialog(const char* englishName) {
  const char* name = tr(englishName);
  const float fs = ImGui::GetFontSize();
  ImGui::SetNextWindowSize(ImVec2(30 * fs, 0));
  if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove))
    return false;
  ImGui::PushTextWrapPos(29 * fs);
  return true;
}

void endDialog() {
  ImGui::PopTextWrapPos();
  ImGui::EndPopup();
}

bool backPressed() { return ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, true); }

void drawBuildDialog(LauncherState& state) {
  if (state.buildDialogRequest) {
    ImGui::OpenPopup(tr(kBuildDialog));
    state.buildDialogRequest = false;
  }
  if (!beginDialog(kBuildDialog)) return;
  ImGui::TextUnformatted(
      tr("Quillon builds the game on this PC from your own disc: the recompiler turns it into C++ "
         "and the compiler builds it. That takes about 30 minutes to a few hours, and about 5 GB."));
  ImGui::Spacing();
  if (ImGui::Button(tr("Fast (whole PC)"))) {
    backUpBeforeBuild(state);
    startGameBuild(state, BuildPace::Fast);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("In the background"))) {
    backUpBeforeBuild(state);
    startGameBuild(state, BuildPace::Background);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel")) || backPressed()) ImGui::CloseCurrentPopup();
  endDialog();
}

// Asked before the game starts when the settings could not be saved.
void drawUnsavedSettingsDialog(LauncherState& state) {
  if (state.settingsDialogRequest) {
    ImGui::OpenPopup(tr(kUnsavedDialog));
    state.settingsDialogRequest = false;
  }
  if (!beginDialog(kUnsavedDialog)) return;
  ImGui::TextUnformatted(unsavedSettingsQuestion(state).c_str());
  ImGui::Spacing();
  if (ImGui::Button(ui::iconLabel(kIconPlay, tr("Play anyway")).c_str())) {
    ImGui::CloseCurrentPopup();
    playWithUnsavedSettings(state);
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Back")) || backPressed()) {
    ImGui::CloseCurrentPopup();
    keepUnsavedSettings(state);
  }
  endDialog();
}

// Asked before the launcher goes back to the version kept in its folder.
void drawGoBackDialog(LauncherState& state, UpdateInfo& info) {
  if (state.goBackDialogRequest) {
    ImGui::OpenPopup(tr(kGoBackDialog));
    state.goBackDialogRequest = false;
  }
  if (!beginDialog(kGoBackDialog)) return;
  const std::filesystem::path folder = launcherFolder();
  const VersionRow row = currentVersionRow(folder);
  if (row.goBackLabel.empty()) {  // the folder changed under us
    ImGui::CloseCurrentPopup();
    endDialog();
    return;
  }
  ImGui::TextUnformatted(goBackQuestion(row).c_str());
  ImGui::Spacing();
  if (ImGui::Button(ui::iconLabel(kIconRotateLeft, tr("Go back and restart")).c_str())) {
    ImGui::CloseCurrentPopup();
    const auto start = [](const std::string& program) { return startDetachedProcess(program, {}); };
    if (goBackAndRestart(state, folder, start)) info.quitRequested = true;
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel")) || backPressed()) ImGui::CloseCurrentPopup();
  endDialog();
}

void drawUpdateDialog(const SharedUpdateInfo& shared) {
  UpdateInfo& info = *shared;
  if (info.updateDialogRequest) {
    ImGui::OpenPopup(tr(kUpdateDialog));
    info.updateDialogRequest = false;
  }
  if (!beginDialog(kUpdateDialog)) return;
  // TRANSLATORS: %1$s is the new version, %2$s the one in use.
  const std::string available = trf("Quillon %s is available (you have %s).", info.latestVersion.c_str(),
                                    info.installedVersion.c_str());
  ImGui::TextUnformatted(available.c_str());
  ImGui::Spacing();
  // TRANSLATORS: %.0f is the setup's size in MB.
  const std::string text =
      trf("The launcher downloads its setup (%.0f MB), closes, and starts it. Setup updates Quillon and "
          "rebuilds the game; a rebuild only compiles what changed. Your saves, settings and mods are kept.",
          static_cast<double>(info.downloadSize) / 1048576.0);
  ImGui::TextUnformatted(text.c_str());
  ImGui::Spacing();
  if (ImGui::Button(ui::iconLabel(kIconDownload, tr("Update")).c_str())) {
    beginUpdateDownload(shared);
    info.cancelFocusRequest = true;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Release notes"))) openWithDesktop(kReleaseNotesUrl);
  ImGui::SameLine();
  if (ImGui::Button(tr("Not now")) || backPressed()) ImGui::CloseCurrentPopup();
  endDialog();
}

}  // namespace

void drawHomeScreen(LauncherState& state, PageRecords& records, const HomeFacts& facts) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  // Its background is the colour each frame is cleared with: not painted twice
  // (its border still is).
  ImGui::SetNextWindowBgAlpha(0.0f);
  ImGui::Begin("launcher", nullptr, kHomeWindowFlags);

  const float fs = ImGui::GetFontSize();
  const float H = 2.6f * fs;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  drawHeader(state, records.fonts, p, H);

  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + H + 0.4f * fs));
  ImGui::BeginChild("body", ImVec2(0, -3.6f * fs), ImGuiChildFlags_NavFlattened);
  ui::drawTabHost(state, records);
  ImGui::EndChild();

  ImGui::Separator();
  ImGui::Spacing();
  drawBottomBar(state, records, facts);
  drawBuildDialog(state);
  drawUnsavedSettingsDialog(state);
  drawUpdateDialog(records.update);
  drawGoBackDialog(state, *records.update);
  drawGameEndDialogs(state);
  drawPlayerMessages(state);
  ImGui::End();
}

}  // namespace launcher
