// Everything fits: every page and dialog the launcher can show, drawn in real
// frames at the smallest window and the largest scale of each layout, in each
// language with a catalogue, and held to the fit check (tests/core/fit_check.h):
// no text cut (a text the fitting helpers shortened keeps its tooltip and is
// fine), no widget outside its window, child, table cell or the screen, no
// label running into a widget, no tab label shortened. Each screen is also
// written as a picture for a person to look at:
// <build>/screenshots/fit/<language>/<layout>-<screen>.png.
//
// One test a language Quillon speaks, skipped while the build has no catalogue
// for it; QLN_FIT_LANGUAGES (codes separated by blanks) narrows them further.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/translate.h"
#include "core/home_logic.h"
#include "fit_check.h"
#include "imgui.h"
#include "pages/disc_setup_pick.h"
#include "pages/onscreen_keyboard.h"
#include "pages/pages.h"
#include "play/game_launch.h"
#include "settings/install_layout.h"
#include "support/temp_folder.h"
#include "ui_harness.h"
#include "widgets/text.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Layouts and screens
// ---------------------------------------------------------------------------
// The smallest window each layout allows, at the largest scale it allows: the
// desktop's minimum 640 x 480 at the highest content scale, and Game Mode
// filling a screen of 820 x 640 at the couch layout's highest scale.
struct Layout {
  const char* name;
  float scale;
  ImVec2 display;
  bool couch;
};
const Layout kLayouts[] = {
    {"desktop", 4.0f, ImVec2(640 * 4.0f, 480 * 4.0f), false},
    {"gamemode", 2.5f, ImVec2(820 * 2.5f, 640 * 2.5f), true},
};

const std::string kLongUrl =
    "http://127.0.0.1:8080/Harrowgate/Quillon/releases/download/v2.0.1/Quillon-2.0.1-linux-x86_64.run";

void offerUpdate(UiHarness& ui) {
  ui.info.latestVersion = "2.0.1";
  ui.info.installedVersion = "1.4.2";
  ui.info.downloadSize = 52428800;
  ui.info.publish(UpdateState::Available);
  ui.facts.update = UpdateState::Available;
}

// The launcher folder (this test's own) as an installed one that keeps an
// earlier version, for the Version row and the dialog that goes back to it.
// Made once and left in place: every language's test finds the same folder.
void keepAnEarlierVersion() {
  const fs::path records = launcherFolder() / ".quillon";
  std::error_code ignored;
  for (const char* version : {"2.0.1", "1.4.2"}) {
    testing_support::writeFile(records / "versions" / version / "version.txt", std::string(version) + "\n");
  }
  fs::create_symlink("versions/2.0.1", records / "current", ignored);
  fs::create_symlink("versions/1.4.2", records / "previous", ignored);
}

// A screen: the tab it shows and what puts the launcher in that state (before
// the first frame); `desktopOnly` for what Game Mode never shows.
struct Screen {
  const char* name;
  int tab;
  void (*set)(UiHarness&);
  bool desktopOnly = false;
  bool gameModeOnly = false;
};

void nothing(UiHarness&) {}

// Two mods with the longest texts a mod.ini may bring.
void twoMods(UiHarness& ui) {
  ModInfo texture;
  texture.folderName = "hd-texture-pack-for-the-whole-of-hearthmoor";
  texture.name = "HD texture pack for the whole of Hearthmoor, every town and dungeon";
  texture.version = "2.10.3-beta";
  texture.author = "A long list of authors, with their friends and their friends' friends";
  texture.description = "Replaces every texture of the game with one four times as large, drawn again by hand. " + kLongUrl;
  texture.fileCount = 12345;
  texture.textureCount = 6789;
  ModInfo fix = texture;
  fix.folderName = "widescreen-fix";
  fix.name = "Widescreen fix";
  fix.hasCode = true;
  fix.enabled = false;
  fix.priority = 1;
  ui.state.modList = {texture, fix};
}

const Screen kScreens[] = {
    // The seven pages, with the ready line in the bar.
    {"display", 0, nothing},
    {"graphics", 1, nothing},
    {"audio-input", 2, nothing},
    {"mods", 3, nothing},
    {"mods-list", 3, twoMods},
    {"mods-remove-question", 3, [](UiHarness& ui) {
       twoMods(ui);
       ui.records.modRemoveAsk = ui.state.modList.front().folderName;
     }},
    {"coop", 4, nothing},
    {"lan", 5, nothing},
    {"advanced", 6, nothing},
    // The home screen's states: the bottom bar with each of its lines.
    {"bar-not-built", 0, [](UiHarness& ui) {
       ui.facts.gameBuilt = false;
       ui.state.gameExecutable.clear();
       ui.state.statusText = kGameFilesNotFound;
       ui.facts.setupToolPresent = true;
     }},
    {"bar-building", 0, [](UiHarness& ui) {
       ui.state.build.run.child = ChildProcess::following(::getpid());
       ui.state.build.run.stepText = "Compiling " + kLongUrl + " and everything else the recompiler wrote";
       ui.state.build.run.progress = 0.42f;
     }},
    {"bar-offer", 0, offerUpdate},
    {"bar-downloading", 0, [](UiHarness& ui) {
       ui.info.latestVersion = "2.0.1-a-rather-long-release-name-from-the-release-description";
       ui.info.publish(UpdateState::Downloading);
       ui.facts.update = UpdateState::Downloading;
     }},
    {"bar-failed-download", 0, [](UiHarness& ui) {
       offerUpdate(ui);
       ui.info.downloadError = "Cannot download " + kLongUrl;
       ui.facts.downloadFailed = true;
     }},
    {"bar-crash-and-offer", 0, [](UiHarness& ui) {
       offerUpdate(ui);
       ui.state.gameExecutable = "/games/SLES_246.80";
       finishGameRun(ui.state, static_cast<int32_t>(0x8000000B));
     }, true},
    {"bar-long-error", 0, [](UiHarness& ui) {
       ui.state.statusText = "Co-op needs eos.ini in the launcher's folder (see the Co-op tab). " + kLongUrl;
       ui.state.statusIsError = true;
     }},
    // The dialogs and confirmations.
    {"dialog-build", 0, [](UiHarness& ui) {
       ui.facts.gameBuilt = false;
       ui.state.buildDialogRequest = true;
     }},
    {"dialog-update", 0, [](UiHarness& ui) {
       offerUpdate(ui);
       ui.info.updateDialogRequest = true;
     }},
    {"dialog-unsaved-settings", 0, [](UiHarness& ui) {
       ui.state.settingsSaveFailure = "No space left on device";
       ui.state.settingsDialogRequest = true;
     }},
    {"dialog-crash", 0, [](UiHarness& ui) {
       ui.state.crash.dialogRequest = true;
       ui.state.crash.exitCode = static_cast<int32_t>(0x8000000B);
       ui.state.crash.headline = "The game crashed (segmentation fault).";
       ui.state.crash.log = "/games/run_log.txt";
       for (int i = 0; i < 40; ++i) {
         ui.state.crash.logTail.push_back("[gs] frame " + std::to_string(i) + ": texture upload " + kLongUrl);
       }
     }},
    {"dialog-go-back", 6, [](UiHarness& ui) {
       keepAnEarlierVersion();
       ui.state.goBackDialogRequest = true;
     }},
    {"dialog-support-file", 0, [](UiHarness& ui) { ui.state.support.dialogRequest = true; }},
    {"dialog-saves-not-backed-up", 0, [](UiHarness& ui) {
       ui.state.saves.failure = "Your saves could not be backed up: No space left on device";
       ui.state.saves.failureDialogRequest = true;
     }},
    {"dialog-game-did-not-start", 0, [](UiHarness& ui) {
       ui.state.messages.push_back(gameStartFailure("Cannot start " + kLongUrl + ": Permission denied"));
     }},
    {"keyboard-name", 4, [](UiHarness& ui) {
       openOnscreenKeyboard(ui.records.keyboard, ui.state.settings, &LauncherSettings::net_name,
                            KeyboardLayout::Text);
     }},
    {"keyboard-join-code", 4, [](UiHarness& ui) {
       openOnscreenKeyboard(ui.records.keyboard, ui.state.settings, &LauncherSettings::net_code,
                            KeyboardLayout::JoinCode);
     }},
    {"disc-browser", 6, [](UiHarness& ui) { pickDiscForSetup(ui.state, ui.records.filePick); }, false, true},
};

// ---------------------------------------------------------------------------
// Drawing and checking
// ---------------------------------------------------------------------------
std::vector<fit_check::RecordedItem> recordedItems() {
  std::vector<fit_check::RecordedItem> items;
  for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
    if (!item.hasRect) continue;
    items.push_back({item.id, item.label, item.window, {item.min, item.max}, {item.clipMin, item.clipMax}});
  }
  return items;
}

std::string shotFolder(const std::string& language) {
  const fs::path folder = fs::path(QLN_SHOT_DIR) / "fit" / language;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  return folder.string();
}

// Draws one screen in one layout until its picture has settled (popups open a
// frame late and size themselves the frame after; fonts bake as texts appear),
// checks it and writes its picture. The faults, one line each.
std::vector<std::string> checkScreen(const Layout& layout, const Screen& screen, const std::string& language) {
  UiHarness ui(layout.scale, layout.display);
  ui.state.couchMode = layout.couch;
  ui.state.gameMode = layout.couch;
  ui.state.monitorWidth = static_cast<int>(layout.display.x);
  ui.state.monitorHeight = static_cast<int>(layout.display.y);
  ui.state.forcedTab = screen.tab;
  screen.set(ui);
  ui.frames(6);
  std::vector<std::string> lines;
  for (const fit_check::Fault& fault : fit_check::findFaults(recordedItems())) {
    lines.push_back(std::string(layout.name) + " / " + screen.name + ": " + fit_check::describe(fault));
  }
  const std::string picture = shotFolder(language) + "/" + layout.name + "-" + screen.name + ".png";
  EXPECT_TRUE(fit_check::writePicture(picture)) << picture;
  ui.state.build.run.child = ChildProcess();  // only named a process
  return lines;
}

void checkEveryScreen(const std::string& language) {
  for (const Layout& layout : kLayouts) {
    for (const Screen& screen : kScreens) {
      if ((screen.desktopOnly && layout.couch) || (screen.gameModeOnly && !layout.couch)) continue;
      for (const std::string& fault : checkScreen(layout, screen, language)) ADD_FAILURE() << language << ": " << fault;
    }
  }
}

bool catalogueBuilt(const fs::path& folder, const std::string& code) {
  return code == "en" || fs::exists(folder / code / "LC_MESSAGES" / "quillon.mo");
}

std::vector<std::string> languagesAsked() {
  std::vector<std::string> codes;
  if (const char* list = std::getenv("QLN_FIT_LANGUAGES"); list != nullptr && list[0] != '\0') {
    std::istringstream words(list);
    for (std::string code; words >> code;) codes.push_back(code);
    return codes;
  }
  for (const LanguageInfo& language : knownLanguages()) codes.push_back(language.code);
  return codes;
}

// ---------------------------------------------------------------------------
// A language of long texts
// ---------------------------------------------------------------------------
// Real texts of the pages made about 40% longer or more, as German and French
// make them, compiled by msgfmt into a catalogue folder of its own under one of
// the codes Quillon knows.
const char* const kLongTexts[][2] = {
    {"Internal resolution", "Interne Auflösung des Renderers"},
    {"Start in borderless fullscreen", "Im randlosen Vollbildmodus des Bildschirms starten"},
    {"Fast (whole PC)", "Schnell (der ganze PC)"},
    {"In the background", "Im Hintergrund, ohne Eile"},
    {"Cancel", "Abbrechen"},
};

std::string poQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

// The catalogue folder; empty when msgfmt failed.
fs::path buildLongCatalogue(const fs::path& root, const std::string& code) {
  const fs::path po = root / "long.po";
  std::ostringstream out;
  out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      << "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
  for (const auto& text : kLongTexts) out << "msgid " << poQuoted(text[0]) << "\nmsgstr " << poQuoted(text[1]) << "\n\n";
  if (!testing_support::writeFile(po, out.str())) return {};
  const fs::path messages = root / "locale" / code / "LC_MESSAGES";
  fs::create_directories(messages);
  const std::string command = "msgfmt -o '" + (messages / "quillon.mo").string() + "' '" + po.string() + "'";
  return std::system(command.c_str()) == 0 ? root / "locale" : fs::path();
}

}  // namespace

// The check itself, on a small page made to fail: a label wider than its
// column runs into the row's widget, a button beyond the window's edge, a text
// cut by a child region, a combo's preview trimmed and tabs narrowed below
// their names; and a long text shortened by the fitting helper with its
// tooltip, which is fine.
TEST(FitCheck, ReportsWhatDoesNotFitAndPassesAShortenedText) {
  UiHarness ui(1.0f, ImVec2(400, 300));
  const auto draw = [] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("fixture", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("A label far too long for its column");
    ImGui::SameLine(120);
    ImGui::Button("Value");
    ImGui::Button("Left");
    ImGui::SameLine(330);
    ImGui::Button("Beyond the edge");
    ImGui::BeginChild("narrow", ImVec2(120, 60), ImGuiChildFlags_Borders, ImGuiWindowFlags_NoScrollbar);
    ImGui::TextUnformatted("A line wider than its child region");
    ImGui::EndChild();
    ImGui::SetNextItemWidth(90);
    if (ImGui::BeginCombo("##c", "A preview longer than the combo")) ImGui::EndCombo();
    const std::string whole = "A whole sentence that the fitting helper shortens to fit its place";
    ui::fittedText(ImVec4(1, 1, 1, 1), whole, ui::fitText(whole, 200, 1), "##fitted");
    ImGui::BeginChild("tabs", ImVec2(150, 40), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    if (ImGui::BeginTabBar("bar")) {
      if (ImGui::BeginTabItem("First tab name")) ImGui::EndTabItem();
      if (ImGui::BeginTabItem("Second tab name")) ImGui::EndTabItem();
      ImGui::EndTabBar();
    }
    ImGui::EndChild();
    ImGui::End();
  };
  ui.frame(draw);
  ui.frame(draw);
  ui.frame(draw);
  const std::vector<fit_check::Fault> faults = fit_check::findFaults(recordedItems());
  struct Expected {
    const char* kind;
    const char* text;  // the start of the text or label
  };
  const Expected expected[] = {
      {"overlaps", "A label far too long"},
      {"outside its box", "Beyond the edge"},
      {"cut", "A line wider"},
      {"cut", "A preview"},
      {"tab shortened", "First tab"},
  };
  for (const Expected& e : expected) {
    bool found = false;
    for (const fit_check::Fault& f : faults) found = found || (f.kind == e.kind && f.text.rfind(e.text, 0) == 0);
    EXPECT_TRUE(found) << e.kind << " \"" << e.text << "\"";
  }
  for (const fit_check::Fault& f : faults) {
    EXPECT_EQ(f.text.find("fitting helper"), std::string::npos) << fit_check::describe(f);
    EXPECT_EQ(f.text.find("Left"), std::string::npos) << fit_check::describe(f);
  }
}

// Every screen in each language Quillon speaks, one test (and one process)
// each; a language whose catalogue the build did not make is skipped.
class EveryScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryScreen, FitsInTheLanguage) {
  const std::string code = GetParam();
  const std::vector<std::string> asked = languagesAsked();
  if (std::find(asked.begin(), asked.end(), code) == asked.end()) GTEST_SKIP() << "not in QLN_FIT_LANGUAGES";
  const fs::path catalogues = QLN_LOCALE_DIR;
  if (!catalogueBuilt(catalogues, code)) GTEST_SKIP() << "no catalogue for " << code << " in " << catalogues;
  startTranslations(catalogues.string(), code);
  ASSERT_EQ(currentLanguage(), code);
  checkEveryScreen(code);
  setLanguage("en");
}

std::vector<std::string> knownCodes() {
  std::vector<std::string> codes;
  for (const LanguageInfo& language : knownLanguages()) codes.push_back(language.code);
  return codes;
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryScreen, ::testing::ValuesIn(knownCodes()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Texts 40% longer than the English, as German and French run: every screen
// still fits (labels wrap, buttons move to a line of their own).
TEST(EveryScreen, FitsWithTextsFortyPercentLonger) {
  testing_support::TempFolder temp;
  const fs::path catalogues = buildLongCatalogue(temp.path(), "de");
  ASSERT_FALSE(catalogues.empty()) << "msgfmt could not compile the catalogue";
  startTranslations(catalogues.string(), "de");
  ASSERT_STREQ(tr("Internal resolution"), "Interne Auflösung des Renderers");
  checkEveryScreen("long");
  setLanguage("en");
}

// In a window too narrow for every tab's name, the widest tabs show their
// icons only: one of them opens when chosen, and no tab moves when another
// opens. The labels (and so the tabs' IDs) stay what they are.
TEST(EveryScreen, NarrowedTabsOpenAndNoTabMoves) {
  UiHarness ui(1.0f, ImVec2(640, 480));
  ui.frames(2);
  std::vector<ui_hooks::Item> before;
  int narrowed = -1;
  for (int i = 0; i < ui::kTabCount; ++i) {
    const ui_hooks::Item* tab = ui.find(ui::kSettingsTabs[i].label);
    ASSERT_NE(tab, nullptr) << ui::kSettingsTabs[i].label;
    before.push_back(*tab);
    if (tab->max.x - tab->min.x < ImGui::CalcTextSize(ui::kSettingsTabs[i].label).x) narrowed = i;
  }
  ASSERT_GE(narrowed, 0) << "the window has room for every name";
  ASSERT_TRUE(ui.click(ui::kSettingsTabs[narrowed].label));
  ui.frames(3);
  EXPECT_EQ(ui.state.currentTab, narrowed);
  for (int i = 0; i < ui::kTabCount; ++i) {
    const ui_hooks::Item* tab = ui.find(ui::kSettingsTabs[i].label);
    ASSERT_NE(tab, nullptr);
    EXPECT_FLOAT_EQ(tab->min.x, before[static_cast<size_t>(i)].min.x) << ui::kSettingsTabs[i].label;
    EXPECT_FLOAT_EQ(tab->max.x, before[static_cast<size_t>(i)].max.x) << ui::kSettingsTabs[i].label;
  }
}
