// What the Display and Advanced pages offer, as tables: the resolution help
// for every renderer and scale, the window sizes for several monitors, and the
// build button for every state of the update and the build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_logic/advanced_options.h"
#include "page_logic/display_options.h"
#include "settings/settings.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

// ---------------------------------------------------------------------------
// Resolution help

TEST(ResolutionHelp, EveryRendererAndScale) {
  // Expected help for the CPU renderer, which is the same at every scale from 0 to 4 (see the loop
  // below).
  const std::string kCpu =
      "The CPU renderer always draws at the original 640 x 512. Pick the GPU renderer to render sharper.";
  // Expected help for scale 0 under the Auto and GPU renderers.
  const std::string kAuto =
      "Up to 3x (1920 x 1536), lowered while your graphics card cannot keep up and raised again when it can.";
  // Appended to the resolution for scales 1 to 4, so scale 2 expects "1280 x 1024" followed by
  // this tail.
  const std::string kTail = ". How sharp the 3D is drawn; higher needs a stronger graphics card.";
  struct Case {
    int32_t renderer;
    int32_t scale;
    std::string help;
  };
  // Two renderers with five scales each, plus five CPU cases, make 15 cases.
  std::vector<Case> cases;
  for (int32_t renderer : {kRendererAuto, kRendererGpu}) {
    cases.push_back({renderer, 0, kAuto});
    cases.push_back({renderer, 1, "640 x 512 (original)" + kTail});
    cases.push_back({renderer, 2, "1280 x 1024" + kTail});
    cases.push_back({renderer, 3, "1920 x 1536 (default)" + kTail});
    cases.push_back({renderer, 4, "2560 x 2048" + kTail});
  }
  for (int32_t scale = 0; scale <= 4; ++scale) cases.push_back({kRendererCpu, scale, kCpu});
  for (const Case& c : cases) {
    // All 15 checks share one test, so the trace names the pair that failed.
    SCOPED_TRACE("renderer " + std::to_string(c.renderer) + ", scale " + std::to_string(c.scale));
    EXPECT_EQ(resolutionHelp(c.renderer, c.scale), c.help);
  }
}

// ---------------------------------------------------------------------------
// Window sizes

std::vector<std::string> labelsFor(int width, int height) {
  std::vector<std::string> labels;
  // Keeps the order windowSizesFitting returns, so the tables check the order too: the 4:3 presets
  // first, then the 16:9 ones.
  for (const WindowSize& size : windowSizesFitting(width, height)) labels.push_back(windowSizeLabel(size));
  return labels;
}

// Each case lists, in order, the labels of the presets that fit. A preset fits when its width and
// its height are both at most the monitor's: 1919 x 1080 loses 1920 x 1080 but keeps 1440 x 1080.
// Portrait 1080 x 1920 keeps only 960 x 720, because every other preset is wider than 1080. A
// monitor of 0 x 0 gets no presets.
TEST(WindowSizes, PresetsThatFitTheMonitor) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"1920 x 1080", 1920, 1080,
       {"960 x 720  (4:3)", "1280 x 960  (4:3)", "1440 x 1080  (4:3)", "1280 x 720  (16:9)", "1600 x 900  (16:9)",
        "1920 x 1080  (16:9)"}},
      {"Steam Deck 1280 x 800", 1280, 800, {"960 x 720  (4:3)", "1280 x 720  (16:9)"}},
      {"1280 x 720 fits exactly", 1280, 720, {"960 x 720  (4:3)", "1280 x 720  (16:9)"}},
      {"2560 x 1440", 2560, 1440,
       {"960 x 720  (4:3)", "1280 x 960  (4:3)", "1440 x 1080  (4:3)", "1600 x 1200  (4:3)", "1920 x 1440  (4:3)",
        "1280 x 720  (16:9)", "1600 x 900  (16:9)", "1920 x 1080  (16:9)", "2560 x 1440  (16:9)"}},
      {"3840 x 2160: every preset", 3840, 2160,
       {"960 x 720  (4:3)", "1280 x 960  (4:3)", "1440 x 1080  (4:3)", "1600 x 1200  (4:3)", "1920 x 1440  (4:3)",
        "2560 x 1920  (4:3)", "1280 x 720  (16:9)", "1600 x 900  (16:9)", "1920 x 1080  (16:9)",
        "2560 x 1440  (16:9)", "3840 x 2160  (16:9)"}},
      {"one pixel short of 1920 x 1080", 1919, 1080,
       {"960 x 720  (4:3)", "1280 x 960  (4:3)", "1440 x 1080  (4:3)", "1280 x 720  (16:9)", "1600 x 900  (16:9)"}},
      {"portrait 1080 x 1920", 1080, 1920, {"960 x 720  (4:3)"}},
      {"smaller than every preset", 800, 600, {}},
      {"monitor size unknown", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(labelsFor(c.width, c.height), c.labels);
  }
}

TEST(WindowSizes, Preview) {
  // Default settings have window_auto on, which is previewed as fitting the screen.
  LauncherSettings s;
  EXPECT_EQ(windowSizePreview(s), "Fit to screen (default)");
  s.window_auto = false;
  s.window_width = 1000;  // not a preset, from a launcher.ini written by hand
  s.window_height = 800;
  // A size that matches no preset is still shown as width x height, with no aspect ratio after it.
  EXPECT_EQ(windowSizePreview(s), "1000 x 800");
  EXPECT_EQ(screenSizeHelp(1920, 1080), "Your screen is 1920 x 1080. The window can still be resized while playing.");
}

// ---------------------------------------------------------------------------
// Build button

TEST(GameBuildButton, EveryState) {
  const std::string kHelpBuild =
      "Built on this PC from your disc. A rebuild only compiles what changed, after a Quillon update.";
  const std::string kHelpUpdate = "A new Quillon is out. Its setup updates Quillon and rebuilds the game.";
  // Held as a std::string so that + can join it to the label literals; the download icon needs
  // std::string() for the same reason.
  const std::string kHammer = kIconHammer;
  struct Case {
    const char* name;
    UpdateState update;
    bool built, needsRebuild;
    std::string label, help;
    bool opensUpdate;
  };
  // Available always gives the update label and opensUpdate, whether or not the game is built.
  // Otherwise built picks Build or Rebuild. needsRebuild adds "(updated)" only to Rebuild: the
  // not-built case with needsRebuild set still expects plain Build. Downloading counts as no
  // update, so a built game shows Rebuild.
  const Case cases[] = {
      {"not built", UpdateState::Idle, false, false, kHammer + "  Build the game", kHelpBuild, false},
      {"not built, times unreadable", UpdateState::UpToDate, false, true, kHammer + "  Build the game", kHelpBuild,
       false},
      {"built", UpdateState::Idle, true, false, kHammer + "  Rebuild the game", kHelpBuild, false},
      {"script newer", UpdateState::CheckFailed, true, true, kHammer + "  Rebuild the game (updated)", kHelpBuild,
       false},
      {"update available", UpdateState::Available, true, true,
       std::string(kIconDownload) + "  Update to 1.5.0", kHelpUpdate, true},
      {"update available, not built", UpdateState::Available, false, false,
       std::string(kIconDownload) + "  Update to 1.5.0", kHelpUpdate, true},
      {"downloading", UpdateState::Downloading, true, false, kHammer + "  Rebuild the game", kHelpBuild, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "1.5.0" is the version passed in, and it is the version that appears in the expected update
    // label.
    const GameBuildButton button = gameBuildButton(c.update, "1.5.0", c.built, c.needsRebuild);
    EXPECT_EQ(button.label, c.label);
    EXPECT_EQ(button.help, c.help);
    EXPECT_EQ(button.opensUpdate, c.opensUpdate);
  }
}

}  // namespace
