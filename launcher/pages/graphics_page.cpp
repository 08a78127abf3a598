// The Graphics page: the renderer, frame generation and VSync, HD textures
// (GPU renderer only) and the title logo.
#include "base/translate.h"
#include "imgui.h"
#include "pages/pages.h"
#include "state/launcher_state.h"
#include "widgets/page_rows.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

void drawRendererRow(LauncherSettings& s) {
  ui::sectionHeader(tr("Renderer"));
  optionRow(tr("Renderer"), kRendererOptions, s.renderer,
            tr("The GPU renderer is faster on every PC tested and allows higher resolutions. The CPU renderer is "
               "pixel-exact but needs a fast many-core processor."));
}

void drawSmoothnessRows(LauncherSettings& s) {
  ui::sectionHeader(tr("Smoothness"));
  checkboxRow(tr("Frame generation"), tr("Show the game's 30 FPS at ~60 FPS"), s.framegen,
              tr("Adds in-between frames. Needs at least 2 processor threads."));
  checkboxRow(tr("VSync"), tr("Sync to the monitor"), s.vsync,
              tr("Recommended. Off uses a 60 FPS timer instead (may tear)."));
}

// The HD texture row is greyed with the CPU renderer but keeps its value, so
// it comes back unchanged with the GPU renderer.
void drawTextureRows(LauncherSettings& s) {
  ui::sectionHeader(tr("Textures"));
  const bool cpu = s.renderer == kRendererCpu;
  ImGui::BeginDisabled(cpu);
  checkboxRow(tr("HD textures"), tr("Use high-resolution texture packs"), s.hd_textures,
              cpu ? tr("GPU renderer only.") : tr("Sharper button icons and logo, and HD pictures from mods."));
  ImGui::EndDisabled();
  checkboxRow(tr("Title logo"), tr("Quillon title logo"), s.branding,
              tr("The title-screen logo with the QUILL ribbon. Off shows the original."));
}

}  // namespace

void drawGraphicsPage(LauncherState& state, PageRecords&) {
  drawRendererRow(state.settings);
  drawSmoothnessRows(state.settings);
  drawTextureRows(state.settings);
}

}  // namespace launcher
