// The UI at another scale, in-process with the real theme and fonts: the icons
// keep their size beside the text whatever scale the fonts were loaded for,
// and a scale applied while the launcher runs gives the same screen as one the
// launcher started with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imgui.h"
#include "ui_harness.h"
#include "widgets/ui.h"
#include "widgets/ui_hooks.h"

using namespace launcher;

namespace {

// A context with the theme at `uiScale` and the fonts loaded for `dpiScale`;
// measures glyphs of the body font inside a frame, as drawing does.
class FontProbe {
 public:
  FontProbe(float uiScale, float dpiScale) {
    context_ = ImGui::CreateContext();
    ui::applyTheme(uiScale);
    ui::loadFonts(dpiScale, false);
    ImGuiIO& io = ImGui::GetIO();
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.DisplaySize = ImVec2(1640, 1280);
    io.DeltaTime = 1.0f / 60.0f;
  }
  ~FontProbe() { ImGui::DestroyContext(context_); }
  FontProbe(const FontProbe&) = delete;
  FontProbe& operator=(const FontProbe&) = delete;

  // Height of the glyph's picture in pixels, and the font size of the frame.
  void measure(ImWchar icon, ImWchar letter, float& iconHeight, float& letterHeight, float& fontSize) {
    ImGui::NewFrame();
    ImFontBaked* baked = ImGui::GetFontBaked();
    fontSize = ImGui::GetFontSize();
    // Each look-up may bake a glyph and move the ones baked before: read at once.
    const ImFontGlyph* i = baked->FindGlyph(icon);
    iconHeight = i ? i->Y1 - i->Y0 : 0.0f;
    const ImFontGlyph* l = baked->FindGlyph(letter);
    letterHeight = l ? l->Y1 - l->Y0 : 0.0f;
    ImGui::Render();
    // No renderer: the textures ImGui asks for are only marked as made.
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
      if (tex->Status == ImTextureStatus_WantCreate) tex->SetTexID(static_cast<ImTextureID>(1));
      if (tex->Status == ImTextureStatus_WantDestroy) {
        tex->SetTexID(ImTextureID_Invalid);
        tex->SetStatus(ImTextureStatus_Destroyed);
      } else {
        tex->SetStatus(ImTextureStatus_OK);
      }
    }
  }

 private:
  ImGuiContext* context_ = nullptr;
};

// The play icon of the main button and a capital letter of the body font.
constexpr ImWchar kPlayIcon = 0xF04B;
constexpr ImWchar kLetter = 'H';

TEST(UiScale, IconsKeepTheirSizeBesideTheText) {
  float iconAt1 = 0, letterAt1 = 0, sizeAt1 = 0;
  {
    FontProbe probe(1.0f, 1.0f);
    probe.measure(kPlayIcon, kLetter, iconAt1, letterAt1, sizeAt1);
  }
  ASSERT_GT(letterAt1, 0.0f);
  ASSERT_GT(iconAt1, 0.0f) << "the icon font is merged into the body font";
  const float ratioAt1 = iconAt1 / letterAt1;

  struct Case {
    const char* name;
    float uiScale, dpiScale;
  };
  // The fonts are loaded for the window's DPI factor (1 unless raylib runs in
  // its high-DPI mode, the desktop's scale with older raylib); the UI scale
  // comes from the desktop. Either way the icons must grow as the text does.
  const Case cases[] = {
      {"scale 1.25, fonts loaded at 1", 1.25f, 1.0f},
      {"scale 2, fonts loaded at 1", 2.0f, 1.0f},
      {"scale 1.25, fonts loaded at 1.25", 1.25f, 1.25f},
      {"scale 2, fonts loaded at 2", 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontProbe probe(c.uiScale, c.dpiScale);
    float icon = 0, letter = 0, size = 0;
    probe.measure(kPlayIcon, kLetter, icon, letter, size);
    // Dear ImGui rounds the scaled size to a whole pixel.
    EXPECT_NEAR(size, ui::kBaseFontSize * c.uiScale, 0.5f) << "the text follows the UI scale";
    EXPECT_NEAR(letter / letterAt1, c.uiScale, 0.15f) << "the letter grows with the scale";
    ASSERT_GT(letter, 0.0f);
    EXPECT_NEAR(icon / letter, ratioAt1, ratioAt1 * 0.1f)
        << "icon " << icon << " px beside a letter of " << letter << " px; at scale 1: " << iconAt1 << " beside "
        << letterAt1;
  }
}

struct Placed {
  std::string label;
  ImVec2 min, max;
};

// Every item of the home screen (with the Display page open) after a few frames.
std::vector<Placed> itemsOf(UiHarness& ui) {
  ui.frames(3);
  std::vector<Placed> items;
  for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
    if (item.hasRect) items.push_back({item.label, item.min, item.max});
  }
  return items;
}

// A window moved to a monitor with another scale: the theme is applied again
// between two frames. Each size must come out as at a start at that scale, not
// multiplied by the old scale as well.
TEST(UiScale, AScaleAppliedWhileRunningLooksLikeAStartAtThatScale) {
  struct Case {
    const char* name;
    float from, to;
    ImVec2 window;  // the window at the new scale
  };
  const Case cases[] = {
      {"2 to 1.25", 2.0f, 1.25f, ImVec2(1025, 768)},
      {"1 to 2", 1.0f, 2.0f, ImVec2(1640, 1280)},
      {"1.25 to 1", 1.25f, 1.0f, ImVec2(820, 640)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Placed> rescaled;
    {
      UiHarness ui(c.from, ImVec2(c.window.x * c.from / c.to, c.window.y * c.from / c.to));
      ui.frames(3);
      ui::applyTheme(c.to);
      ImGui::GetIO().DisplaySize = c.window;
      rescaled = itemsOf(ui);
      EXPECT_FLOAT_EQ(ImGui::GetStyle().FontScaleDpi, c.to);
    }
    std::vector<Placed> started;
    {
      UiHarness ui(c.to, c.window);
      started = itemsOf(ui);
    }
    ASSERT_EQ(rescaled.size(), started.size());
    ASSERT_GT(started.size(), 10u);
    for (size_t i = 0; i < started.size(); ++i) {
      SCOPED_TRACE(started[i].label);
      EXPECT_EQ(rescaled[i].label, started[i].label);
      EXPECT_NEAR(rescaled[i].min.x, started[i].min.x, 0.5f);
      EXPECT_NEAR(rescaled[i].min.y, started[i].min.y, 0.5f);
      EXPECT_NEAR(rescaled[i].max.x, started[i].max.x, 0.5f);
      EXPECT_NEAR(rescaled[i].max.y, started[i].max.y, 0.5f);
    }
  }
}

}  // namespace
