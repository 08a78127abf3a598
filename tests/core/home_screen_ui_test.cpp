// Real frames of the real home screen and tab host, with the real fonts,
// driven by injected mouse, key and gamepad input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "pages/pages.h"
#include "raylib.h"
#include "ui_harness.h"
#include "base/translate.h"
#include "build_update/update_download.h"
#include "widgets/icons.h"
#include "widgets/text.h"
#include "widgets/ui.h"

using namespace launcher;

namespace {

const std::string kPlay = std::string(kIconPlay) + "  PLAY";
const std::string kBuildGame = std::string(kIconHammer) + "  BUILD GAME";
const std::string kUpdate = std::string(kIconDownload) + "  UPDATE";
const std::string kBuilding = std::string(kIconHammer) + "  BUILDING";

TEST(HomeScreenUi, EveryIconHasAGlyphInTheBodyFont) {
  UiHarness ui;
  ui.frame();
  for (unsigned cp : kIconCodePoints) {
    SCOPED_TRACE(cp);
    EXPECT_TRUE(ui.records.fonts.body->IsGlyphInFont(static_cast<ImWchar>(cp)));
  }
  EXPECT_FALSE(ui.records.fonts.body->IsGlyphInFont(0xE004)) << "only the icon range is merged";
}

// Tab zero is Display and the last tab is Advanced. The shoulder buttons step through the tabs
// cyclically: LB from 0 lands on kTabCount-1 and RB from the last lands on 0. Stepping this way
// leaves forcedTab at -1.
TEST(HomeScreenUi, SevenTabsInOrderAndShouldersWrapAround) {
  UiHarness ui;
  ui.frame();
  for (int i = 0; i < ui::kTabCount; ++i) {
    SCOPED_TRACE(ui::kSettingsTabs[i].label);
    EXPECT_NE(ui.find(ui::kSettingsTabs[i].label), nullptr);
  }
  EXPECT_EQ(ui.state.currentTab, 0);
  ui.pressShoulder(false);  // LB on Display
  ui.frame();
  EXPECT_EQ(ui.state.currentTab, 6) << "LB on the first tab selects Advanced";
  ui.pressShoulder(true);  // RB on Advanced
  ui.frame();
  EXPECT_EQ(ui.state.currentTab, 0) << "RB on the last tab selects Display";
  ui.pressShoulder(true);
  ui.frame();
  EXPECT_EQ(ui.state.currentTab, 1);
  EXPECT_EQ(ui.state.forcedTab, -1);
  // Clicking the label of the tab at index 2 selects it directly, without any shoulder step.
  EXPECT_TRUE(ui.click("\uF028  Audio & Input"));
  EXPECT_EQ(ui.state.currentTab, 2) << "a mouse click selects a tab too";
}

TEST(HomeScreenUi, MainButtonFollowsTheState) {
  UiHarness ui;
  ui.frame();
  ASSERT_NE(ui.find(kPlay), nullptr);
  EXPECT_FALSE(ui.find(kPlay)->disabled);

  ui.facts.gameBuilt = false;
  ui.frame();
  ASSERT_NE(ui.find(kBuildGame), nullptr);

  // The harness is marked as building. The main button then reads BUILDING and is disabled, so the
  // BUILD GAME label no longer exists to be clicked.
  ui.state.build.run.child = ChildProcess::following(::getpid());  // only names a process: marks a running build
  ui.state.build.run.stepText = "Compiling";
  ui.state.build.run.progress = 0.55f;
  ui.frame();
  ASSERT_NE(ui.find(kBuilding), nullptr);
  EXPECT_TRUE(ui.find(kBuilding)->disabled);
  EXPECT_FALSE(ui.click(kBuildGame));
  // Cleared so the harness does not end the test with a build still marked as running.
  ui.state.build.run.child = ChildProcess();
}

TEST(HomeScreenUi, ClickAndStartOpenTheDialogsAndBClosesThem) {
  UiHarness ui;
  ui.facts.gameBuilt = false;
  ui.frame();
  // The click only requests the dialog; the popup is checked after one more frame.
  ASSERT_TRUE(ui.click(kBuildGame));
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Build the game"));
  EXPECT_NE(ui.find("Fast (whole PC)"), nullptr);
  EXPECT_NE(ui.find("In the background"), nullptr);
  // Cancel closes the popup right away; no extra frame is needed before the check.
  ASSERT_TRUE(ui.click("Cancel"));
  EXPECT_FALSE(ui.popupOpen("Build the game"));

  ui.pressStart();
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Build the game")) << "Start acts like the click";
  ui.pressPad(kPadB);
  EXPECT_FALSE(ui.popupOpen("Build the game")) << "B closes the dialog";

  // The update offer needs both the published info state and the harness fact set to Available;
  // every update case here sets both.
  ui.info.publish(UpdateState::Available);
  ui.facts.update = UpdateState::Available;
  ui.info.latestVersion = "1.5.0";
  ui.info.installedVersion = "1.4.2";
  ui.info.downloadSize = 52428800;
  ui.frame();
  ASSERT_NE(ui.find(kUpdate), nullptr);
  ui.pressStart();
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon"));
  EXPECT_NE(ui.find("Not now"), nullptr);
  EXPECT_NE(ui.find("Release notes"), nullptr);
  // A second Start while the update dialog is up must neither close it nor open another.
  ui.pressStart();
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon")) << "Start does nothing behind an open dialog";
  ui.pressPad(kPadB);
  EXPECT_FALSE(ui.popupOpen("Update Quillon"));
}

// A save that failed at Play asks before the game starts, in both layouts, and
// a gamepad alone answers: B goes back with the reason in the status, A on the
// focused "Play anyway" goes on to the game's start (which here stops at the
// missing game, so the status names that instead).
TEST(HomeScreenUi, UnsavedSettingsAskBeforeTheGameStartsAndThePadAnswers) {
  const std::string playAnyway = std::string(kIconPlay) + "  Play anyway";
  // Each layout runs in its own harness: desktop at scale 1 in 820 x 640, Game Mode at scale 2 in
  // 1280 x 800.
  for (const bool gameMode : {false, true}) {
    SCOPED_TRACE(gameMode ? "Game Mode" : "desktop");
    UiHarness ui(gameMode ? 2.0f : 1.0f, gameMode ? ImVec2(1280, 800) : ImVec2(820, 640));
    ui.state.gameMode = gameMode;
    ui.input.pad.available = true;
    // Two frames with a pad available let gamepad presence settle before the dialog is requested.
    ui.frames(2);
    // Both answers are tried in the same harness, so the dialog must reopen after the previous
    // answer closed it.
    for (const bool goBack : {true, false}) {
      // The failure text and the request flag are set together on each pass; the flag alone opens
      // the dialog on the following frames.
      ui.state.settingsSaveFailure = "the disk is full. Free some space.";
      ui.state.settingsDialogRequest = true;
      ui.frames(2);
      ASSERT_TRUE(ui.popupOpen("Settings not saved"));
      const ui_hooks::Item* play = ui.find(playAnyway);
      ASSERT_NE(play, nullptr);
      ASSERT_NE(ui.find("Back"), nullptr);
      EXPECT_LE(play->max.x, gameMode ? 1280.0f : 820.0f) << "the buttons fit in the window";
      ui.pressPad(goBack ? kPadB : kPadA);
      ui.frame();
      EXPECT_FALSE(ui.popupOpen("Settings not saved"));
      // Both answers leave an error in the status; only its text tells which path was taken.
      EXPECT_TRUE(ui.state.statusIsError);
      if (goBack) {
        EXPECT_EQ(ui.state.statusText, "Settings not saved: the disk is full. Free some space.");
      } else {
        EXPECT_EQ(ui.state.statusText, "ps2EntryRunner is missing from the launcher's folder.");
      }
    }
  }
}

TEST(HomeScreenUi, StartDoesNothingWhileBuilding) {
  UiHarness ui;
  ui.facts.gameBuilt = false;
  // No frame has run yet, so Start arrives on the very first frame with a build already marked as
  // running. Neither the popup nor the pending request flag may appear.
  ui.state.build.run.child = ChildProcess::following(::getpid());
  ui.pressStart();
  ui.frame();
  EXPECT_FALSE(ui.popupOpen("Build the game"));
  EXPECT_FALSE(ui.state.buildDialogRequest);
  ui.state.build.run.child = ChildProcess();
}

TEST(HomeScreenUi, FocusGoesToTheMainButtonOnlyWithAGamepad) {
  UiHarness ui;
  // Three frames without a gamepad: the main button exists, no nav cursor is drawn and the focus
  // request stays pending.
  ui.frames(3);
  ASSERT_NE(ui.find(kPlay), nullptr);
  EXPECT_FALSE(ui.navCursorVisible());
  EXPECT_TRUE(ui.state.focusRequest) << "kept for the first frame with a gamepad";
  EXPECT_FALSE(ui.state.gamepadPresent);

  ui.input.pad.available = true;
  // Two frames after the pad turns available, the pending request is spent: nav focus lands on
  // PLAY and the cursor is shown.
  ui.frames(2);
  EXPECT_TRUE(ui.state.gamepadPresent);
  EXPECT_FALSE(ui.state.focusRequest);
  EXPECT_EQ(ui.navId(), ui.find(kPlay)->id);
  EXPECT_TRUE(ui.navCursorVisible());

  // Pressing A must not hide the nav cursor that the gamepad focus made visible.
  ui.pressPad(kPadA);
  ui.frame();
  EXPECT_TRUE(ui.navCursorVisible());
}

TEST(HomeScreenUi, AButtonActivatesTheFocusedMainButton) {
  UiHarness ui;
  ui.facts.gameBuilt = false;
  ui.input.pad.available = true;
  // The same two settling frames as above put focus on BUILD GAME, so A activates it and opens the
  // build dialog.
  ui.frames(2);
  ui.pressPad(kPadA);
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Build the game"));
}

// The left stick scrolls the focused window, as ImGui maps it, once it leaves
// the dead zone.
TEST(HomeScreenUi, LeftStickActsOnlyBeyondTheDeadZone) {
  UiHarness ui;
  ui.input.pad.available = true;
  auto tallWindow = [] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("tall");
    for (int i = 0; i < 100; ++i) ImGui::Button(("row " + std::to_string(i)).c_str());
    ImGui::End();
  };
  // A few frames let the tall window settle. Clicking row 0 then makes it the focused window the
  // stick scrolls, and the baseline scroll is read afterwards.
  for (int i = 0; i < 3; ++i) ui.frame(tallWindow);
  ASSERT_TRUE(ui.click("row 0", tallWindow));
  ui.frame(tallWindow);
  const float start = ui.windowScrollY("tall");

  // The dead-zone threshold lies between 0.2 and 0.3. Five frames at each value give enough time
  // for any scrolling to show.
  ui.input.pad.leftY = 0.2f;
  for (int i = 0; i < 5; ++i) ui.frame(tallWindow);
  EXPECT_EQ(ui.windowScrollY("tall"), start) << "0.2 is inside the dead zone";

  ui.input.pad.leftY = 0.3f;
  for (int i = 0; i < 5; ++i) ui.frame(tallWindow);
  EXPECT_GT(ui.windowScrollY("tall"), start) << "0.3 moves";
}

TEST(HomeScreenUi, StickScrollAndShoulderStateAreSetPerFrame) {
  UiHarness ui;
  ui.input.pad.available = true;
  // The right stick also ignores 0.2: stickScroll stays exactly 0. A value of -0.6 then passes
  // through unchanged.
  ui.input.pad.rightY = 0.2f;
  ui.frame();
  EXPECT_EQ(ui.state.stickScroll, 0.0f);
  ui.input.pad.rightY = -0.6f;
  ui.frame();
  EXPECT_FLOAT_EQ(ui.state.stickScroll, -0.6f);
  // Both shoulders go down in the same frame. tabStep holds +1 for that one frame only, and the
  // tab moves once, from 0 to 1.
  ui.input.pad.lbPressed = ui.input.pad.rbPressed = true;
  ui.frame();
  EXPECT_EQ(ui.state.tabStep, +1) << "RB wins when both shoulders go down";
  ui.frame();
  EXPECT_EQ(ui.state.tabStep, 0);
  EXPECT_EQ(ui.state.currentTab, 1);
}

TEST(HomeScreenUi, KeyTappedBetweenTwoFramesActsOnce) {
  UiHarness ui;
  char text[16] = "abcd";
  auto field = [&] {
    ImGui::Begin("probe");
    // Focus is taken only on the frame the window appears; later frames keep it.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##field", text, sizeof text);
    ImGui::End();
  };
  ui.frame(field);
  ui.frame(field);
  // END moves the cursor to the end, so the following Backspace removes only the last character
  // instead of the whole selection.
  ui.input.taps.push_back({KEY_END, false});  // the focused field starts with all text selected
  ui.frame(field);
  ui.input.taps.push_back({KEY_BACKSPACE, false});
  ui.frame(field);
  ui.frame(field);
  EXPECT_STREQ(text, "abc") << "a tap the backend never saw held is sent once";

  // The second field of a tap says whether the key was still held. A held tap is left to the
  // backend, so text stays "abc".
  ui.input.taps.push_back({KEY_BACKSPACE, true});
  ui.frame(field);
  ui.frame(field);
  EXPECT_STREQ(text, "abc") << "a key still held was reported by the backend, not again here";

  // A letter is not among the supplemented keys, so the text is unchanged after one frame.
  ui.input.taps.push_back({KEY_A, false});
  ui.frame(field);
  EXPECT_STREQ(text, "abc") << "only navigation and editing keys are supplemented";
}

TEST(HomeScreenUi, BottomBarVariants) {
  UiHarness ui;
  // A game executable must be set before the run finishes for the bar to offer Open log after exit
  // code 1.
  ui.state.gameExecutable = "/games/SLES_246.80";
  finishGameRun(ui.state, 1);
  ui.frame();
  EXPECT_NE(ui.find("Open log"), nullptr);

  ui.state.gameMode = true;
  ui.frame();
  EXPECT_EQ(ui.find("Open log"), nullptr) << "no log button in Game Mode";

  ui.info.publish(UpdateState::Available);
  ui.facts.update = UpdateState::Available;
  ui.frame();
  EXPECT_NE(ui.find("Update"), nullptr);
  // A failed download with an error text turns the bar's Update button into Retry.
  ui.facts.downloadFailed = true;
  ui.info.downloadError = "The download is incomplete. Try again.";
  ui.frame();
  ASSERT_NE(ui.find("Retry"), nullptr);
  ASSERT_TRUE(ui.click("Retry"));
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon")) << "Retry reopens the update dialog";
}

// ---------------------------------------------------------------------------
// The bottom bar's texts and buttons at every size
// ---------------------------------------------------------------------------

const std::string kUpdating = std::string(kIconDownload) + "  UPDATING";
// Long texts used to push the bar to its limits at each window size.
const std::string kLongUrl =
    "http://127.0.0.1:8080/Harrowgate/Quillon/releases/download/v2.0.1/Quillon-2.0.1-linux-x86_64.run";
const std::string kCrash = "The game stopped with an error (exit code 0x8000000B). run_log.txt has the details.";

// The states the bar can be in with its longest texts.
struct BarState {
  // Shown in the scoped trace of each case.
  const char* name;
  // Applied to a fresh harness before its first frame.
  void (*set)(UiHarness&);
  std::vector<std::string> buttons;  // the small buttons that must be within reach
};

void offerUpdate(UiHarness& ui) {
  ui.info.latestVersion = "2.0.1";
  ui.info.installedVersion = "1.4.2";
  ui.info.publish(UpdateState::Available);
  ui.facts.update = UpdateState::Available;
}

// Later tests pick entries by index: 0 is the failed download, 1 the crash report with the offer,
// 3 the download with Cancel.
const BarState kBarStates[] = {
    {"a failed download with its whole address",
     [](UiHarness& ui) {
       offerUpdate(ui);
       ui.info.downloadError = "Cannot download " + kLongUrl;
       ui.facts.downloadFailed = true;
     },
     {"Retry"}},
    {"the crash report above the offer",
     [](UiHarness& ui) {
       offerUpdate(ui);
       ui.state.gameExecutable = "/games/SLES_246.80";
       // The literal does not fit a signed 32-bit int, so it is cast to int32_t explicitly before
       // being passed as the exit code.
       finishGameRun(ui.state, static_cast<int32_t>(0x8000000B));
     },
     {"Open log", "Update"}},
    {"a refused launch above a failed download",
     [](UiHarness& ui) {
       offerUpdate(ui);
       ui.info.downloadError = "Cannot download " + kLongUrl;
       ui.facts.downloadFailed = true;
       // A status error and a failed download are shown together; only Retry must stay within
       // reach.
       ui.state.statusText = "Co-op needs eos.ini in the launcher's folder (see the Co-op tab).";
       ui.state.statusIsError = true;
     },
     {"Retry"}},
    {"downloading with Cancel",
     [](UiHarness& ui) {
       ui.info.latestVersion = "2.0.1-a-rather-long-release-name-from-the-release-description";
       ui.info.publish(UpdateState::Downloading);
       ui.facts.update = UpdateState::Downloading;
     },
     {"Cancel"}},
    {"a long build step",
     [](UiHarness& ui) {
       // Marks a build as running, so the main button reads BUILDING. The long step text then has
       // to fit beside it.
       ui.state.build.run.child = ChildProcess::following(::getpid());
       ui.state.build.run.stepText = "Compiling " + kLongUrl + " and everything else the recompiler wrote";
     },
     {}},
    {"not built", [](UiHarness& ui) { ui.facts.gameBuilt = false; }, {}},
    {"a setup refused for its signature",
     [](UiHarness& ui) {
       offerUpdate(ui);
       ui.info.downloadError = kUnsignedDownload;
       ui.facts.downloadFailed = true;
     },
     {"Retry"}},
    {"a signature that could not be fetched",
     [](UiHarness& ui) {
       offerUpdate(ui);
       // The formatted message carries the whole signature address, which is longer than kLongUrl
       // itself.
       ui.info.downloadError = trf(kSignatureNotFetched, (kLongUrl + ".minisig").c_str());
       ui.facts.downloadFailed = true;
     },
     {"Retry"}},
};

// A UI scale and the display size in pixels that the harness is created with.
struct BarSize {
  const char* name;
  float scale;
  ImVec2 display;
};
// The smallest window at scale 1 and at the largest couch scale, the usual
// window, and Game Mode on a 1280 x 800 screen.
const BarSize kBarSizes[] = {
    {"minimum window", 1.0f, ImVec2(640, 480)},
    {"minimum window at scale 2.5", 2.5f, ImVec2(1600, 1200)},
    {"usual window", 1.0f, ImVec2(820, 640)},
    {"Game Mode 1280 x 800", 1.25f, ImVec2(1280, 800)},
};

// True only when the whole rectangle lies within the display, from (0, 0) to its width and height.
bool inside(const ui_hooks::Item& item, ImVec2 display) {
  return item.min.x >= 0 && item.min.y >= 0 && item.max.x <= display.x && item.max.y <= display.y;
}

// Fitting a text into a few lines, with a width of one per code point.
TEST(FitText, WrapsBreaksAndShortens) {
  // For each case, the text is fitted to `width`, using at most `maxLines` lines. `lines` and
  // `shortened` hold the expected result.
  struct Case {
    const char* name;
    const char* text;
    float width;
    int maxLines;
    std::vector<std::string> lines;
    bool shortened;
  };
  // Widths count code points plus three for the dots. For example, "Cannot do..." is 9 + 3 = 12,
  // and "é..." is 1 + 3 = 4 for five é at width 4. When nothing fits, the dots still come back
  // even though they exceed 0.5, and empty text gives no lines.
  const Case cases[] = {
      {"fits on one line", "abc", 5, 2, {"abc"}, false},
      {"wraps at a blank", "aaa bbb ccc", 7, 2, {"aaa bbb", "ccc"}, false},
      {"the last line is shortened", "aaa bbb ccc ddd eee", 7, 2, {"aaa bbb", "ccc..."}, true},
      {"a word longer than a line is cut", "abcdefghij", 4, 2, {"abcd", "e..."}, true},
      {"one line with an address", "Cannot download http://x/yyyy", 12, 1, {"Cannot do..."}, true},
      {"never inside a code point", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, 1, {"\xC3\xA9..."}, true},
      {"line breaks and tabs are blanks", "a\nb\tc", 10, 2, {"a b c"}, false},
      {"nothing fits but the dots", "abc", 0.5f, 1, {"..."}, true},
      {"empty", "", 10, 2, {}, false},
  };
  auto measure = [](std::string_view t) {
    float n = 0;
    // Bytes of the form 10xxxxxx are UTF-8 continuation bytes and add nothing. Each code point
    // therefore counts 1, so "\xC3\xA9" measures 1.
    for (char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1.0f : 0.0f;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::FittedText fit = ui::fitText(c.text, c.width, c.maxLines, measure);
    EXPECT_EQ(fit.lines, c.lines);
    EXPECT_EQ(fit.shortened, c.shortened);
  }
}

// Every button of the bar lies inside the window, and neither a text nor a
// button runs under the main button.
TEST(HomeScreenUi, BottomBarFitsAtEverySizeAndScale) {
  // Four sizes times eight states give 32 fresh harnesses, each checked after two frames.
  for (const BarSize& size : kBarSizes) {
    for (const BarState& bar : kBarStates) {
      SCOPED_TRACE(std::string(size.name) + ", " + bar.name);
      UiHarness ui(size.scale, size.display);
      bar.set(ui);
      ui.frames(2);
      const ui_hooks::Item* main = nullptr;
      // Whichever main-button label the state produced is used; the first one found wins.
      for (const std::string& label : {kPlay, kUpdate, kBuildGame, kBuilding, kUpdating}) {
        if (!main) main = ui.find(label);
      }
      ASSERT_NE(main, nullptr);
      EXPECT_TRUE(inside(*main, size.display));
      for (const std::string& label : bar.buttons) {
        const ui_hooks::Item* button = ui.find(label);
        ASSERT_NE(button, nullptr) << label;
        EXPECT_TRUE(inside(*button, size.display)) << label << " ends at " << button->max.x;
        // A small button must end left of the main button's left edge.
        EXPECT_LE(button->max.x, main->min.x) << label;
        // Its top is not more than one pixel above the main button's top, so it sits in the bar
        // row.
        EXPECT_GT(button->min.y, main->min.y - 1) << label << " stands in the bar";
      }
      // Text items are checked only when the state shows them. None may reach under the main
      // button or below the window.
      for (const char* text : {"##offer", "##status", "##progress", "##notbuilt", "##ready"}) {
        if (const ui_hooks::Item* item = ui.find(text)) {
          EXPECT_LE(item->max.x, main->min.x) << text;
          EXPECT_LE(item->max.y, size.display.y) << text;
        }
      }
      // Clears the build marker that the long-build state sets, for every state alike.
      ui.state.build.run.child = ChildProcess();
    }
  }
}

bool tooltipShown() {
  // The window ImGui creates for a first-level tooltip. Active means it was submitted in the
  // latest frame.
  ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
  return tooltip && tooltip->Active;
}

// A shortened text shows the whole in a tooltip, to the mouse and to a
// gamepad's focus alike.
TEST(HomeScreenUi, ShortenedTextShowsTheWholeToMouseAndGamepad) {
  UiHarness ui(1.0f, ImVec2(640, 480));
  // The failed download with the full address, at the smallest window, where its text cannot fit.
  kBarStates[0].set(ui);
  ui.frames(2);
  const ui_hooks::Item* offer = ui.find("##offer");
  ASSERT_NE(offer, nullptr) << "the failure text is shortened at 640 x 480";
  EXPECT_FALSE(tooltipShown());
  // The mouse moves to the centre of the text. Two frames are given for the hover to register and
  // the tooltip to appear.
  ImGui::GetIO().AddMousePosEvent((offer->min.x + offer->max.x) / 2, (offer->min.y + offer->max.y) / 2);
  ui.frames(2);
  EXPECT_TRUE(tooltipShown()) << "under the mouse";
  ImGui::GetIO().AddMousePosEvent(5, 5);
  ui.frames(2);
  EXPECT_FALSE(tooltipShown());

  // The gamepad: from the main button leftwards to Retry, then to the text.
  ui.input.pad.available = true;
  ui.frames(2);
  ASSERT_EQ(ui.navId(), ui.find(kPlay)->id);
  // At most four Left presses, stopping as soon as focus reaches the text. The assertion after the
  // loop catches a path that never gets there.
  for (int i = 0; i < 4 && ui.navId() != ui.find("##offer")->id; ++i) ui.pressPad(kPadLeft);
  ASSERT_EQ(ui.navId(), ui.find("##offer")->id);
  ui.frame();
  EXPECT_TRUE(tooltipShown()) << "on the gamepad's focus";
  // One step right from the text returns to Retry, and its tooltip is gone.
  ui.pressPad(kPadRight);
  ui.frame();
  EXPECT_EQ(ui.navId(), ui.find("Retry")->id);
  EXPECT_FALSE(tooltipShown());
  ui.pressPad(kPadA);
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon")) << "Retry is reached and pressed with the gamepad alone";
}

// An error and the offer share the bar: both buttons work.
TEST(HomeScreenUi, ErrorAndOfferShareTheBar) {
  UiHarness ui;
  // The crash report above the update offer; Open log and Update must both be reachable.
  kBarStates[1].set(ui);
  ui.frame();
  const ui_hooks::Item* openLog = ui.find("Open log");
  const ui_hooks::Item* update = ui.find("Update");
  ASSERT_NE(openLog, nullptr);
  ASSERT_NE(update, nullptr);
  EXPECT_LT(openLog->max.y, update->min.y) << "the error on the first line, the offer on the second";
  ASSERT_TRUE(ui.click("Update"));
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon"));
  ui.pressPad(kPadB);
  ASSERT_FALSE(ui.popupOpen("Update Quillon"));

  // With the gamepad alone: left from the main button to Update, up to Open log.
  ui.state.focusRequest = true;
  ui.frames(2);
  ASSERT_EQ(ui.navId(), ui.find(kPlay)->id);
  ui.pressPad(kPadLeft);
  ui.frame();
  EXPECT_EQ(ui.navId(), ui.find("Update")->id);
  ui.pressPad(kPadUp);
  ui.frame();
  EXPECT_EQ(ui.navId(), ui.find("Open log")->id);
  // Down goes back from Open log to Update. A then opens the update dialog, which only Update
  // does.
  ui.pressPad(kPadDown);
  ui.pressPad(kPadA);
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon"));
}

// Cancel with the mouse, and with the gamepad, whose focus goes to Cancel
// when the download starts; once asked, Cancel is greyed until the worker
// has stopped.
TEST(HomeScreenUi, CancelStopsTheDownloadByMouseAndGamepad) {
  for (bool gamepad : {false, true}) {
    SCOPED_TRACE(gamepad ? "gamepad" : "mouse");
    UiHarness ui;
    // Mouse and gamepad runs each use their own harness; the pad is marked available only in the
    // second.
    ui.input.pad.available = gamepad;
    ui.frames(2);
    kBarStates[3].set(ui);
    // Set together with the downloading state, so on the gamepad run focus moves onto Cancel.
    ui.info.cancelFocusRequest = true;  // as the dialog's Update button leaves it
    ui.frames(2);
    ASSERT_NE(ui.find("Cancel"), nullptr);
    EXPECT_FALSE(ui.find("Cancel")->disabled);
    if (gamepad) {
      EXPECT_EQ(ui.navId(), ui.find("Cancel")->id);
      ui.pressPad(kPadA);
    } else {
      ASSERT_TRUE(ui.click("Cancel"));
    }
    EXPECT_TRUE(ui.info.cancelRequested);
    // The worker has not stopped yet, so Cancel stays visible but disabled.
    ui.facts.cancelPending = true;
    ui.frame();
    ASSERT_NE(ui.find("Cancel"), nullptr);
    EXPECT_TRUE(ui.find("Cancel")->disabled);
  }
}

// A settings row puts its widget in the value column, 11 font sizes from the
// window's left edge, at most 22 font sizes wide.
TEST(HomeScreenUi, SettingRowPlacesTheValueColumn) {
  struct Case { const char* name; float windowWidth; float expectedWidth; };
  // The body font size at scale 1. The value column starts at 11 × 17 = 187 px from the window's
  // left edge.
  const float fs = 17.0f;
  const Case cases[] = {
      {"wide window: 22 font sizes", 820, 22 * fs},
      {"narrow window: what is left", 400, 400 - 11 * fs - 20},  // 20: the right window padding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    int value = 3;
    ImVec2 windowPos;
    auto page = [&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(c.windowWidth, 300));
      ImGui::Begin("rows");
      windowPos = ImGui::GetWindowPos();
      ui::sectionHeader("Section");
      ui::settingRow("Scale");
      ImGui::SliderInt("##v", &value, 0, 4);
      ui::helpText("Some help.");
      ImGui::End();
    };
    // The slider's rectangle is read after the second frame, once the window's size and position
    // are applied.
    ui.frame(page);
    ui.frame(page);
    const ui_hooks::Item* slider = ui.find("##v");
    ASSERT_NE(slider, nullptr);
    EXPECT_NEAR(slider->min.x - windowPos.x, 11 * fs, 0.5f);
    EXPECT_NEAR(slider->max.x - slider->min.x, c.expectedWidth, 0.5f);
  }
}

// Returns 0 when no PLAY button was found, so the caller's ASSERT_GT fails instead of dividing by
// zero.
float mainButtonWidth(float uiScale, ImVec2 display) {
  UiHarness ui(uiScale, display);
  ui.frame();
  const ui_hooks::Item* button = ui.find(kPlay);
  return button ? button->max.x - button->min.x : 0.0f;
}

TEST(HomeScreenUi, CouchScaleEnlargesTheWholeUi) {
  const float desktop = mainButtonWidth(1.0f, ImVec2(820, 640));
  // Doubling both the scale and the display keeps the layout proportional, so the width should
  // double within 0.05. At scale 1 it is 9 × 17 = 153 px.
  const float couch = mainButtonWidth(2.0f, ImVec2(1640, 1280));
  ASSERT_GT(desktop, 0.0f);
  EXPECT_NEAR(couch / desktop, 2.0f, 0.05f);
  EXPECT_NEAR(desktop, 9 * 17.0f, 1.0f) << "the main button is 9 font sizes wide";
}

}  // namespace
