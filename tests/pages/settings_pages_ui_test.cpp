// The Display, Graphics and Audio & Input pages in real frames of the home
// screen, clicked and typed into through the in-process harness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imgui.h"
#include "page_frame.h"

using namespace launcher;

namespace {

using namespace page_ui;

// The five scale buttons in the order they are drawn; the loops below check each one for size,
// line and whether it is greyed.
const char* const kScaleLabels[] = {"Auto", "1x", "2x", "3x", "4x"};

// ---------------------------------------------------------------------------
// Display

TEST(DisplayPage, ScaleButtonsSetTheScaleAndFollowTheRenderer) {
  PageFrame ui(kDisplayTab);
  ASSERT_TRUE(ui.click("2x"));
  EXPECT_EQ(ui.state.settings.scale, 2);
  // The text follows the scale: 2x of the original 640 x 512 gives 1280 x 1024, and Auto names the
  // largest scale it would pick, here 3x = 1920 x 1536.
  EXPECT_TRUE(ui.shows("1280 x 1024. How sharp the 3D is drawn"));
  ASSERT_TRUE(ui.click("Auto"));
  EXPECT_EQ(ui.state.settings.scale, 0);
  EXPECT_TRUE(ui.shows("Up to 3x (1920 x 1536)"));

  // Five buttons on one line, each a fifth of the value column less 2 px.
  const float fs = ImGui::GetFontSize();
  // For example, at a font size of 15 px the column is 330 px wide, so each button is 330 / 5 - 2
  // = 64 px wide.
  const float expectedWidth = 22 * fs / 5 - 2;
  const ui_hooks::Item* first = ui.find("Auto");
  ASSERT_NE(first, nullptr);
  for (const char* label : kScaleLabels) {
    SCOPED_TRACE(label);
    const ui_hooks::Item* item = ui.find(label);
    ASSERT_NE(item, nullptr);
    // The 1 px tolerance allows for rounding the fractional width to whole pixels.
    EXPECT_NEAR(item->max.x - item->min.x, expectedWidth, 1.0f);
    // An equal top edge for every button means all five share one line.
    EXPECT_EQ(item->min.y, first->min.y);
    EXPECT_FALSE(item->disabled);
  }
  // The 2 px taken off each button's width comes back as the gap between neighbours, so the five
  // still fill the column.
  EXPECT_NEAR(ui.find("1x")->min.x - ui.find("Auto")->max.x, 2.0f, 0.5f) << "2 px between the buttons";
}

// The renderer is chosen on the Graphics page; the Display page follows.
TEST(DisplayPage, CpuRendererGreysTheButtonsAndKeepsTheScale) {
  PageFrame ui(kDisplayTab);
  // A scale other than Auto is set first, so the test can show that the CPU renderer greys the
  // buttons without resetting this value.
  ui.state.settings.scale = 4;
  ui.open(kGraphicsTab);
  ASSERT_TRUE(ui.clickCombo("Renderer"));
  ASSERT_TRUE(ui.click("CPU (exact reference, needs many cores)"));
  EXPECT_EQ(ui.state.settings.renderer, kRendererCpu);

  ui.open(kDisplayTab);
  for (const char* label : kScaleLabels) {
    SCOPED_TRACE(label);
    ASSERT_NE(ui.find(label), nullptr);
    EXPECT_TRUE(ui.find(label)->disabled);
  }
  EXPECT_TRUE(ui.shows("The CPU renderer always draws at the original 640 x 512."));
  // The click's result is not asserted, since a disabled button may not take the click at all.
  ui.click("2x");
  EXPECT_EQ(ui.state.settings.scale, 4) << "a greyed button does nothing; the scale is kept";

  // Setting the renderer directly needs a frame before the page redraws its buttons.
  ui.state.settings.renderer = kRendererGpu;
  ui.frame();
  EXPECT_FALSE(ui.find("2x")->disabled);
  // The kept scale of 4 comes back into use: 640 x 512 times 4 is 2560 x 2048.
  EXPECT_TRUE(ui.shows("2560 x 2048. How sharp"));
}

TEST(DisplayPage, WindowSizeListAndFullscreen) {
  PageFrame ui(kDisplayTab);
  EXPECT_TRUE(ui.shows("Fit to screen (default)"));
  // The harness reports a 1920 x 1080 screen, which the page names and uses to filter the size
  // list.
  EXPECT_TRUE(ui.shows("Your screen is 1920 x 1080. The window can still be resized while playing."));
  ASSERT_TRUE(ui.clickCombo("##window"));
  const std::vector<std::string> offered = {"Fit to screen (default)", "960 x 720  (4:3)",  "1280 x 960  (4:3)",
                                            "1440 x 1080  (4:3)",      "1280 x 720  (16:9)", "1600 x 900  (16:9)",
                                            "1920 x 1080  (16:9)"};
  for (const std::string& label : offered) EXPECT_NE(ui.find(label), nullptr) << label;
  // 1200 rows exceed the 1080-row screen, so this preset is left out.
  EXPECT_EQ(ui.find("1600 x 1200  (4:3)"), nullptr) << "taller than the monitor";
  ASSERT_TRUE(ui.click("1600 x 900  (16:9)"));
  // Choosing a size clears the automatic flag and stores both dimensions.
  EXPECT_FALSE(ui.state.settings.window_auto);
  EXPECT_EQ(ui.state.settings.window_width, 1600);
  EXPECT_EQ(ui.state.settings.window_height, 900);
  EXPECT_TRUE(ui.shows("1600 x 900"));

  // Fullscreen greys the combo, which still shows the stored size.
  ASSERT_TRUE(ui.click("Start in borderless fullscreen"));
  EXPECT_TRUE(ui.state.settings.fullscreen);
  ui.frame();  // the combo above the box was drawn before the click landed
  EXPECT_TRUE(ui.combo("##window")->disabled);
  EXPECT_TRUE(ui.shows("1600 x 900"));
  EXPECT_TRUE(ui.shows("F11 switches between window and fullscreen at any time."));

  // A size from a hand-written launcher.ini that is no preset.
  ui.state.settings.fullscreen = false;
  ui.state.settings.window_width = 1000;
  ui.state.settings.window_height = 800;
  // 1000 x 800 matches no preset, yet the combo's preview still shows the stored size.
  ui.frame();
  EXPECT_TRUE(ui.shows("1000 x 800"));
  ASSERT_TRUE(ui.clickCombo("##window"));
  ASSERT_TRUE(ui.click("Fit to screen (default)"));
  EXPECT_TRUE(ui.state.settings.window_auto);
}

TEST(DisplayPage, GameModeShowsTheScreenNote) {
  PageFrame ui(kDisplayTab);
  ui.state.gameMode = true;
  ui.frame();
  // In Game Mode the window combo and the fullscreen box are not drawn at all, so both lookups
  // find nothing.
  EXPECT_EQ(ui.combo("##window"), nullptr);
  EXPECT_EQ(ui.find("Start in borderless fullscreen"), nullptr);
  EXPECT_TRUE(ui.shows("Screen"));
  EXPECT_TRUE(ui.shows("In Steam Deck Game Mode the game always fills the screen."));
  EXPECT_NE(ui.find("2x"), nullptr) << "the resolution stays choosable";
}

TEST(DisplayPage, PictureCombos) {
  PageFrame ui(kDisplayTab);
  for (const char* row : {"Aspect ratio", "Scaling filter", "Interlace merge"}) {
    // Each combo is found by its row's label, which only works while the combo sits in that row's
    // ID scope.
    EXPECT_NE(ui.combo(row), nullptr) << row << ": a combo in the row's own ID scope";
  }
  ASSERT_TRUE(ui.clickCombo("Aspect ratio"));
  ASSERT_TRUE(ui.click("Native (square pixels)"));
  EXPECT_EQ(ui.state.settings.aspect, 3);
  ASSERT_TRUE(ui.clickCombo("Interlace merge"));
  ASSERT_TRUE(ui.click("Soft (TV blur)"));
  EXPECT_EQ(ui.state.settings.interlace, kInterlaceTv);
  EXPECT_TRUE(ui.shows("Native (square pixels)"));
  EXPECT_TRUE(ui.shows("Sharp (crisp, even pixels)"));
}

// ---------------------------------------------------------------------------
// Graphics

TEST(GraphicsPage, HdTexturesNeedTheGpuRenderer) {
  PageFrame ui(kGraphicsTab);
  const char* kHd = "Use high-resolution texture packs";
  // The box starts checked, so one click turns the setting off.
  ASSERT_TRUE(ui.click(kHd));
  EXPECT_FALSE(ui.state.settings.hd_textures);
  EXPECT_TRUE(ui.shows("Sharper button icons and logo, and HD pictures from mods."));

  ui.state.settings.renderer = kRendererCpu;
  ui.frame();
  // The CPU renderer greys the HD box but not the logo box below it.
  EXPECT_TRUE(ui.find(kHd)->disabled);
  EXPECT_TRUE(ui.shows("GPU renderer only."));
  ui.click(kHd);
  EXPECT_FALSE(ui.state.settings.hd_textures) << "kept while greyed";
  EXPECT_FALSE(ui.find("Quillon title logo")->disabled);
  ASSERT_TRUE(ui.click("Quillon title logo"));
  EXPECT_FALSE(ui.state.settings.branding);

  ui.state.settings.renderer = kRendererAuto;
  ui.frame();
  EXPECT_FALSE(ui.find(kHd)->disabled);
  // Back on Auto the box is enabled again but stays unchecked, because the value cleared by the
  // first click was kept.
  EXPECT_FALSE(ui.find(kHd)->checked);
}

TEST(GraphicsPage, CheckboxesAreBoundToTheirSettings) {
  PageFrame ui(kGraphicsTab);
  // Both boxes start checked, so each click clears its setting.
  ASSERT_TRUE(ui.click("Show the game's 30 FPS at ~60 FPS"));
  EXPECT_FALSE(ui.state.settings.framegen);
  ASSERT_TRUE(ui.click("Sync to the monitor"));
  EXPECT_FALSE(ui.state.settings.vsync);
  EXPECT_TRUE(ui.shows("Automatic (GPU when available)"));
  EXPECT_TRUE(ui.shows("Recommended. Off uses a 60 FPS timer instead (may tear)."));
}

// ---------------------------------------------------------------------------
// Audio & Input

TEST(AudioInputPage, TypedVolumeIsClamped) {
  PageFrame ui(kAudioTab);
  EXPECT_TRUE(ui.shows("50%"));
  ASSERT_TRUE(ui.ctrlClick("##volume"));  // its text comes selected
  ui.type("150");
  ui.pressKey(ImGuiKey_Enter);
  // 150 is above the range and is stored as 100; the -20 typed next is likewise stored as the
  // lower bound, 0.
  EXPECT_EQ(ui.state.settings.volume, 100);

  ASSERT_TRUE(ui.ctrlClick("##volume"));
  ui.type("-20");
  ui.pressKey(ImGuiKey_Enter);
  EXPECT_EQ(ui.state.settings.volume, 0);
}

TEST(AudioInputPage, SoundOffGreysTheVolumeAndKeepsIt) {
  PageFrame ui(kAudioTab);
  ui.state.settings.volume = 70;
  // Sound starts on; this click turns it off.
  ASSERT_TRUE(ui.click("Play sound"));
  EXPECT_FALSE(ui.state.settings.audio);
  EXPECT_TRUE(ui.find("##volume")->disabled);
  // Greying the volume does not change it, and the label still shows the kept 70%.
  EXPECT_EQ(ui.state.settings.volume, 70);
  EXPECT_TRUE(ui.shows("70%"));
  ASSERT_TRUE(ui.click("Play sound"));
  // A second click turns sound back on and enables the volume again.
  EXPECT_FALSE(ui.find("##volume")->disabled);
}

TEST(AudioInputPage, ControlRows) {
  PageFrame ui(kAudioTab);
  ASSERT_TRUE(ui.clickCombo("Button icons"));
  ASSERT_TRUE(ui.click("PlayStation buttons"));
  EXPECT_EQ(ui.state.settings.glyphs, 3);
  ASSERT_TRUE(ui.click("Controller rumble"));
  EXPECT_FALSE(ui.state.settings.rumble);
  ASSERT_TRUE(ui.click("Use Steam's virtual controller"));
  EXPECT_TRUE(ui.state.settings.steam_input);
  EXPECT_TRUE(ui.shows("Which buttons the game shows in its hints."));
}

}  // namespace
