// Real frames of the real home screen and tab host, with the real fonts,
// driven by injected mouse, key and gamepad input.
#include <gtest/gtest.h>

#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "pages/pages.h"
#include "raylib.h"
#include "ui_harness.h"
#include "widgets/icons.h"
#include "widgets/ui.h"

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
    EXPECT_TRUE(ui::fonts().body->IsGlyphInFont(static_cast<ImWchar>(cp)));
  }
  EXPECT_FALSE(ui::fonts().body->IsGlyphInFont(0xE004)) << "only the icon range is merged";
}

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

  ui.state.build.process = reinterpret_cast<ChildProcess*>(0x1);
  ui.state.build.stepText = "Compiling";
  ui.state.build.progress = 0.55f;
  ui.frame();
  ASSERT_NE(ui.find(kBuilding), nullptr);
  EXPECT_TRUE(ui.find(kBuilding)->disabled);
  EXPECT_FALSE(ui.click(kBuildGame));
  ui.state.build.process = nullptr;
}

TEST(HomeScreenUi, ClickAndStartOpenTheDialogsAndBClosesThem) {
  UiHarness ui;
  ui.facts.gameBuilt = false;
  ui.frame();
  ASSERT_TRUE(ui.click(kBuildGame));
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Build the game"));
  EXPECT_NE(ui.find("Fast (whole PC)"), nullptr);
  EXPECT_NE(ui.find("In the background"), nullptr);
  ASSERT_TRUE(ui.click("Cancel"));
  EXPECT_FALSE(ui.popupOpen("Build the game"));

  ui.pressStart();
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Build the game")) << "Start acts like the click";
  ui.pressPad(kPadB);
  EXPECT_FALSE(ui.popupOpen("Build the game")) << "B closes the dialog";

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
  ui.pressStart();
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon")) << "Start does nothing behind an open dialog";
  ui.pressPad(kPadB);
  EXPECT_FALSE(ui.popupOpen("Update Quillon"));
}

TEST(HomeScreenUi, StartDoesNothingWhileBuilding) {
  UiHarness ui;
  ui.facts.gameBuilt = false;
  ui.state.build.process = reinterpret_cast<ChildProcess*>(0x1);
  ui.pressStart();
  ui.frame();
  EXPECT_FALSE(ui.popupOpen("Build the game"));
  EXPECT_FALSE(ui.state.buildDialogRequest);
  ui.state.build.process = nullptr;
}

TEST(HomeScreenUi, FocusGoesToTheMainButtonOnlyWithAGamepad) {
  UiHarness ui;
  ui.frames(3);
  ASSERT_NE(ui.find(kPlay), nullptr);
  EXPECT_FALSE(ui.navCursorVisible());
  EXPECT_TRUE(ui.state.focusRequest) << "kept for the first frame with a gamepad";
  EXPECT_FALSE(ui.state.gamepadPresent);

  ui.input.pad.available = true;
  ui.frames(2);
  EXPECT_TRUE(ui.state.gamepadPresent);
  EXPECT_FALSE(ui.state.focusRequest);
  EXPECT_EQ(ui.navId(), ui.find(kPlay)->id);
  EXPECT_TRUE(ui.navCursorVisible());

  ui.pressPad(kPadA);
  ui.frame();
  EXPECT_TRUE(ui.navCursorVisible());
}

TEST(HomeScreenUi, AButtonActivatesTheFocusedMainButton) {
  UiHarness ui;
  ui.facts.gameBuilt = false;
  ui.input.pad.available = true;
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
  for (int i = 0; i < 3; ++i) ui.frame(tallWindow);
  ASSERT_TRUE(ui.click("row 0", tallWindow));
  ui.frame(tallWindow);
  const float start = ui.windowScrollY("tall");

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
  ui.input.pad.rightY = 0.2f;
  ui.frame();
  EXPECT_EQ(ui.state.stickScroll, 0.0f);
  ui.input.pad.rightY = -0.6f;
  ui.frame();
  EXPECT_FLOAT_EQ(ui.state.stickScroll, -0.6f);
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
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##field", text, sizeof text);
    ImGui::End();
  };
  ui.frame(field);
  ui.frame(field);
  ui.input.taps.push_back({KEY_END, false});  // the focused field starts with all text selected
  ui.frame(field);
  ui.input.taps.push_back({KEY_BACKSPACE, false});
  ui.frame(field);
  ui.frame(field);
  EXPECT_STREQ(text, "abc") << "a tap the backend never saw held is sent once";

  ui.input.taps.push_back({KEY_BACKSPACE, true});
  ui.frame(field);
  ui.frame(field);
  EXPECT_STREQ(text, "abc") << "a key still held was reported by the backend, not again here";

  ui.input.taps.push_back({KEY_A, false});
  ui.frame(field);
  EXPECT_STREQ(text, "abc") << "only navigation and editing keys are supplemented";
}

TEST(HomeScreenUi, BottomBarVariants) {
  UiHarness ui;
  ui.state.statusText = "The game stopped with an error (exit code 0x1). run_log.txt has the details.";
  ui.state.statusIsError = true;
  ui.state.gameFailed = true;
  ui.state.gameExecutable = "/games/SLES_246.80";
  ui.frame();
  EXPECT_NE(ui.find("Open log"), nullptr);

  ui.state.gameMode = true;
  ui.frame();
  EXPECT_EQ(ui.find("Open log"), nullptr) << "no log button in Game Mode";

  ui.info.publish(UpdateState::Available);
  ui.facts.update = UpdateState::Available;
  ui.frame();
  EXPECT_NE(ui.find("Update"), nullptr);
  ui.facts.downloadFailed = true;
  ui.info.downloadError = "The download is incomplete. Try again.";
  ui.frame();
  ASSERT_NE(ui.find("Retry"), nullptr);
  ASSERT_TRUE(ui.click("Retry"));
  ui.frame();
  EXPECT_TRUE(ui.popupOpen("Update Quillon")) << "Retry reopens the update dialog";
}

// A settings row puts its widget in the value column, 11 font sizes from the
// window's left edge, at most 22 font sizes wide.
TEST(HomeScreenUi, SettingRowPlacesTheValueColumn) {
  struct Case { const char* name; float windowWidth; float expectedWidth; };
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
    ui.frame(page);
    ui.frame(page);
    const ui_hooks::Item* slider = ui.find("##v");
    ASSERT_NE(slider, nullptr);
    EXPECT_NEAR(slider->min.x - windowPos.x, 11 * fs, 0.5f);
    EXPECT_NEAR(slider->max.x - slider->min.x, c.expectedWidth, 0.5f);
  }
}

float mainButtonWidth(float uiScale, ImVec2 display) {
  UiHarness ui(uiScale, display);
  ui.frame();
  const ui_hooks::Item* button = ui.find(kPlay);
  return button ? button->max.x - button->min.x : 0.0f;
}

TEST(HomeScreenUi, CouchScaleEnlargesTheWholeUi) {
  const float desktop = mainButtonWidth(1.0f, ImVec2(820, 640));
  const float couch = mainButtonWidth(2.0f, ImVec2(1640, 1280));
  ASSERT_GT(desktop, 0.0f);
  EXPECT_NEAR(couch / desktop, 2.0f, 0.05f);
  EXPECT_NEAR(desktop, 9 * 17.0f, 1.0f) << "the main button is 9 font sizes wide";
}

}  // namespace
