// The fit check and the software picture of a frame.
#include "fit_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "imgui_internal.h"
#include "raylib.h"  // Required for: ExportImage (PNG writing, no window needed)

namespace fit_check {

namespace {

// A pixel of slack: glyph and item edges are rounded to whole pixels.
constexpr float kSlack = 1.0f;

// ---------------------------------------------------------------------------
// Glyphs back to characters
// ---------------------------------------------------------------------------
uint64_t uvKey(float u, float v) {
  uint32_t a = 0, b = 0;
  std::memcpy(&a, &u, sizeof a);
  std::memcpy(&b, &v, sizeof b);
  return (uint64_t{a} << 32) | b;
}

struct GlyphUv {
  unsigned codepoint = 0;
  float size = 0;  // of the baked font
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Every baked glyph of the atlas by its top-left and by its bottom-right texture
// corner: a quad whose corners match neither is no text (a rectangle, a line).
struct GlyphTable {
  std::map<uint64_t, GlyphUv> byStart, byEnd;
};

GlyphTable glyphTable() {
  GlyphTable table;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  if (atlas->Builder == nullptr) return table;
  ImStableVector<ImFontBaked, 32>& pool = atlas->Builder->BakedPool;
  for (int i = 0; i < pool.Size; ++i) {
    for (const ImFontGlyph& glyph : pool[i].Glyphs) {
      if (!glyph.Visible) continue;
      const GlyphUv uv{glyph.Codepoint, pool[i].Size, glyph.U0, glyph.V0, glyph.U1, glyph.V1};
      table.byStart[uvKey(glyph.U0, glyph.V0)] = uv;
      table.byEnd[uvKey(glyph.U1, glyph.V1)] = uv;
    }
  }
  return table;
}

void appendUtf8(std::string& out, unsigned c) {
  char buffer[5] = {};
  ImTextCharToUtf8(buffer, c);
  out += buffer;
}

// ---------------------------------------------------------------------------
// Texts as drawn
// ---------------------------------------------------------------------------
struct TextRun {
  std::string text;
  Box box;
  ImVec4 clip;
  bool trimmed = false;  // ImGui trimmed a glyph on the CPU to fit a frame
  bool icon = false;     // an icon, a run of its own
  std::string window;
};

// Glyphs join a run when they follow on the same line at most a word space
// apart: two items side by side (ImGui puts an item spacing between them) and
// an icon with its two spaces make runs of their own.
bool sameLine(const TextRun& run, const ImVec2& min, const ImVec2& max, float fontSize) {
  const bool overlapsVertically = min.y < run.box.max.y && max.y > run.box.min.y;
  return overlapsVertically && min.x >= run.box.max.x - 0.3f * fontSize && min.x - run.box.max.x < 0.45f * fontSize;
}

bool isIcon(unsigned codepoint) { return codepoint >= 0xE000 && codepoint <= 0xF8FF; }

void addGlyph(std::vector<TextRun>& runs, const std::string& window, const ImVec4& clip, const ImVec2& min,
              const ImVec2& max, const GlyphUv& glyph, bool trimmed) {
  const unsigned codepoint = glyph.codepoint;
  const float fontSize = std::max(glyph.size, 8.0f);
  if (!runs.empty() && runs.back().window == window && !isIcon(codepoint) && !runs.back().icon &&
      sameLine(runs.back(), min, max, fontSize)) {
    TextRun& run = runs.back();
    if (min.x - run.box.max.x > 0.15f * fontSize) run.text += ' ';
    appendUtf8(run.text, codepoint);
    run.box.min = ImMin(run.box.min, min);
    run.box.max = ImMax(run.box.max, max);
    run.trimmed = run.trimmed || trimmed;
    return;
  }
  TextRun run;
  appendUtf8(run.text, codepoint);
  run.box = {min, max};
  run.clip = clip;
  run.trimmed = trimmed;
  run.window = window;
  run.icon = isIcon(codepoint);
  runs.push_back(run);
}

// Whether ImGui trimmed more than a pixel off the glyph to fit a frame (it
// shortens the quad and its texture coordinates alike); a glyph's bitmap has
// a transparent border, and a trim within it hides nothing.
bool trimmed(const ImDrawVert& tl, const ImDrawVert& br, const GlyphUv& g) {
  const float keptX = (br.uv.x - tl.uv.x) / (g.u1 - g.u0);
  const float keptY = (br.uv.y - tl.uv.y) / (g.v1 - g.v0);
  const float w = br.pos.x - tl.pos.x, h = br.pos.y - tl.pos.y;
  const float lostX = keptX > 0.0f ? w / keptX - w : w;
  const float lostY = keptY > 0.0f ? h / keptY - h : h;
  return lostX > 1.5f || lostY > 1.5f;
}

// The glyph quads of one window's draw list, as PrimRectUV and the font's
// text rendering lay them: four corners, indices 0 1 2 0 2 3.
void collectRuns(const ImGuiWindow& window, const GlyphTable& glyphs, std::vector<TextRun>& runs) {
  const ImDrawList& list = *window.DrawList;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback != nullptr) continue;
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
    for (unsigned i = 0; i + 6 <= cmd.ElemCount;) {
      const ImDrawIdx a = idx[i];
      const bool quad = idx[i + 1] == a + 1 && idx[i + 2] == a + 2 && idx[i + 3] == a && idx[i + 4] == a + 2 &&
                        idx[i + 5] == a + 3;
      if (!quad) {
        i += 3;
        continue;
      }
      i += 6;
      const ImDrawVert& tl = vtx[a];
      const ImDrawVert& br = vtx[a + 2];
      if (tl.uv.x == br.uv.x || vtx[a + 1].pos.y != tl.pos.y || vtx[a + 3].pos.x != tl.pos.x) continue;
      const auto start = glyphs.byStart.find(uvKey(tl.uv.x, tl.uv.y));
      const auto end = glyphs.byEnd.find(uvKey(br.uv.x, br.uv.y));
      if (start != glyphs.byStart.end()) {
        addGlyph(runs, window.Name, cmd.ClipRect, tl.pos, br.pos, start->second, trimmed(tl, br, start->second));
      } else if (end != glyphs.byEnd.end()) {
        addGlyph(runs, window.Name, cmd.ClipRect, tl.pos, br.pos, end->second, trimmed(tl, br, end->second));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------
// Whether the player can scroll the window to what lies beyond its bottom or
// right edge; what runs past an edge the window cannot scroll is lost.
bool scrollsVertically(const ImGuiWindow* window) {
  return window && !(window->Flags & ImGuiWindowFlags_NoScrollbar) && window->ScrollMax.y > 0.0f;
}
bool scrollsSideways(const ImGuiWindow* window) {
  return window && (window->Flags & ImGuiWindowFlags_HorizontalScrollbar) && window->ScrollMax.x > 0.0f;
}

bool beyondSideways(const Box& r, float left, float right) {
  return r.min.x < left - kSlack || r.max.x > right + kSlack;
}
bool beyondVertically(const Box& r, float top, float bottom) {
  return r.min.y < top - kSlack || r.max.y > bottom + kSlack;
}

bool runsOut(const Box& r, const Box& box, const ImGuiWindow* window) {
  return (!scrollsSideways(window) && beyondSideways(r, box.min.x, box.max.x)) ||
         (!scrollsVertically(window) && beyondVertically(r, box.min.y, box.max.y));
}

bool intersects(const Box& a, const Box& b) {
  return a.min.x < b.max.x - kSlack && a.max.x > b.min.x + kSlack && a.min.y < b.max.y - kSlack &&
         a.max.y > b.min.y + kSlack;
}
bool contains(const Box& outer, const Box& inner) {
  return inner.min.x >= outer.min.x - kSlack && inner.max.x <= outer.max.x + kSlack &&
         inner.min.y >= outer.min.y - kSlack && inner.max.y <= outer.max.y + kSlack;
}

bool windowVisible(const ImGuiWindow* window) {
  return window && window->Active && !window->Hidden && window->DrawList != nullptr;
}

void checkRuns(const std::vector<TextRun>& runs, const std::vector<RecordedItem>& items, const Box& screen,
               std::vector<Fault>& faults) {
  for (const TextRun& run : runs) {
    const ImGuiWindow* window = ImGui::FindWindowByName(run.window.c_str());
    const Box clip{ImVec2(run.clip.x, run.clip.y), ImVec2(run.clip.z, run.clip.w)};
    if (run.trimmed || runsOut(run.box, clip, window)) {
      faults.push_back({"cut", run.text, run.window, run.box, clip, ""});
      continue;
    }
    if (!contains(screen, run.box)) {
      faults.push_back({"off the screen", run.text, run.window, run.box, screen, ""});
      continue;
    }
    // A text that runs into a widget of its own window (a row's label into
    // the row's value), without lying inside it as that widget's own label.
    for (const RecordedItem& item : items) {
      if (item.window != run.window || ImGui::FindWindowByID(item.id) != nullptr) continue;
      if (intersects(run.box, item.rect) && !contains(item.rect, run.box)) {
        faults.push_back({"overlaps", run.text, run.window, run.box, item.rect, item.label});
        break;
      }
    }
  }
}

void checkItems(const std::vector<RecordedItem>& items, const Box& screen, std::vector<Fault>& faults) {
  for (const RecordedItem& item : items) {
    if (item.rect.max.x <= item.rect.min.x || item.rect.max.y <= item.rect.min.y) continue;
    const ImGuiWindow* window = ImGui::FindWindowByName(item.window.c_str());
    if (!windowVisible(window) || ImGui::FindWindowByID(item.id) != nullptr) continue;
    if (runsOut(item.rect, item.clip, window)) {
      faults.push_back({"outside its box", item.label, item.window, item.rect, item.clip, ""});
    } else if (!contains(screen, item.rect) && window->ScrollMax.y <= 0.0f) {
      faults.push_back({"off the screen", item.label, item.window, item.rect, screen, ""});
    }
  }
}

// A window whose content is wider (or, when it cannot scroll, taller) than
// its room has something running past its edge, even when ImGui dropped every
// glyph beyond it: the texts that end near that edge are named, or the window.
void checkContent(const ImGuiWindow& window, const std::vector<TextRun>& runs, std::vector<Fault>& faults) {
  const Box box{window.InnerClipRect.Min, window.InnerClipRect.Max};
  const ImVec2 end(window.ContentRegionRect.Min.x + window.ContentSize.x,
                   window.ContentRegionRect.Min.y + window.ContentSize.y);
  const bool sideways = !(window.Flags & ImGuiWindowFlags_HorizontalScrollbar);
  const bool past = sideways && end.x > box.max.x + kSlack;
  const bool tall = !scrollsVertically(&window) && end.y > box.max.y + kSlack;
  // ImGui lays a line out whole and drops the words past the edge, and its
  // content size does not always show them: content wider than the room
  // (ScrollMax) with a line ending within a space of the edge lost its end.
  const bool wider = sideways && window.ScrollMax.x > kSlack;
  if (!past && !tall && !wider) return;
  const float fs = window.FontRefSize;
  bool named = false;
  for (const TextRun& run : runs) {
    if (run.window != window.Name) continue;
    if ((past && run.box.max.x >= box.max.x - 2 * fs) || (wider && run.box.max.x >= box.max.x - 0.5f * fs) ||
        (tall && run.box.max.y >= box.max.y - 2 * fs)) {
      faults.push_back({"cut", run.text, run.window, run.box, box, ""});
      named = true;
    }
  }
  if (!named && (past || tall)) {
    faults.push_back({"outside its box", "(the window's content)", window.Name, {window.ContentRegionRect.Min, end}, box, ""});
  }
}

// A tab ImGui narrowed below its label's width shows its label cut short.
void checkTabs(std::vector<Fault>& faults) {
  ImGuiContext& g = *GImGui;
  for (int n = 0; n < g.TabBars.GetMapSize(); ++n) {
    ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
    if (bar == nullptr || bar->PrevFrameVisible < g.FrameCount - 1) continue;
    for (ImGuiTabItem& tab : bar->Tabs) {
      // A tab given a width of its own was narrowed on purpose, and the
      // launcher shows its whole name in a tooltip then.
      if (tab.Width + 0.5f >= tab.ContentWidth || tab.RequestedWidth >= 0.0f) continue;
      const Box rect{ImVec2(bar->BarRect.Min.x + tab.Offset, bar->BarRect.Min.y),
                     ImVec2(bar->BarRect.Min.x + tab.Offset + tab.Width, bar->BarRect.Max.y)};
      const Box wanted{rect.min, ImVec2(rect.min.x + tab.ContentWidth, rect.max.y)};
      faults.push_back({"tab shortened", ImGui::TabBarGetTabName(bar, &tab), bar->Window ? bar->Window->Name : "",
                        rect, wanted, ""});
    }
  }
}

std::string boxText(const Box& b) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.0f,%.0f)-(%.0f,%.0f)", b.min.x, b.min.y, b.max.x, b.max.y);
  return text;
}

// ---------------------------------------------------------------------------
// Picture
// ---------------------------------------------------------------------------
struct Canvas {
  int width = 0, height = 0;
  std::vector<float> rgb;  // 3 floats a pixel, 0..1
};

ImVec4 texel(const ImTextureData* tex, ImVec2 uv) {
  if (tex == nullptr || tex->Pixels == nullptr) return ImVec4(1, 1, 1, 1);
  const int x = std::clamp(static_cast<int>(uv.x * static_cast<float>(tex->Width)), 0, tex->Width - 1);
  const int y = std::clamp(static_cast<int>(uv.y * static_cast<float>(tex->Height)), 0, tex->Height - 1);
  const unsigned char* p = tex->Pixels + (x + y * tex->Width) * tex->BytesPerPixel;
  if (tex->Format == ImTextureFormat_Alpha8) return ImVec4(1, 1, 1, p[0] / 255.0f);
  return ImVec4(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

float edge(const ImVec2& a, const ImVec2& b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

void fillTriangle(Canvas& canvas, const ImDrawVert& v0, const ImDrawVert& v1, const ImDrawVert& v2,
                  const ImVec4& clip, const ImTextureData* tex) {
  const float area = edge(v0.pos, v1.pos, v2.pos.x, v2.pos.y);
  if (std::fabs(area) < 1e-6f) return;
  const int x0 = std::max(static_cast<int>(std::floor(std::max(std::min({v0.pos.x, v1.pos.x, v2.pos.x}), clip.x))), 0);
  const int y0 = std::max(static_cast<int>(std::floor(std::max(std::min({v0.pos.y, v1.pos.y, v2.pos.y}), clip.y))), 0);
  const int x1 = std::min(static_cast<int>(std::ceil(std::min(std::max({v0.pos.x, v1.pos.x, v2.pos.x}), clip.z))), canvas.width);
  const int y1 = std::min(static_cast<int>(std::ceil(std::min(std::max({v0.pos.y, v1.pos.y, v2.pos.y}), clip.w))), canvas.height);
  const ImVec4 c0 = ImGui::ColorConvertU32ToFloat4(v0.col), c1 = ImGui::ColorConvertU32ToFloat4(v1.col),
               c2 = ImGui::ColorConvertU32ToFloat4(v2.col);
  // Most of a frame's area is filled rectangles of one colour from the atlas's
  // white pixel: their colour is worked out once.
  const bool flat = v0.col == v1.col && v1.col == v2.col && v0.uv.x == v1.uv.x && v1.uv.x == v2.uv.x &&
                    v0.uv.y == v1.uv.y && v1.uv.y == v2.uv.y;
  const ImVec4 flatTexel = texel(tex, v0.uv);
  const float flatAlpha = c0.w * flatTexel.w;
  const float flatSource[3] = {c0.x * flatTexel.x, c0.y * flatTexel.y, c0.z * flatTexel.z};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float w0 = edge(v1.pos, v2.pos, px, py) / area;
      const float w1 = edge(v2.pos, v0.pos, px, py) / area;
      const float w2 = 1.0f - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      if (flat) {
        float* out = &canvas.rgb[(static_cast<size_t>(y) * canvas.width + x) * 3];
        for (int k = 0; k < 3; ++k) out[k] = flatSource[k] * flatAlpha + out[k] * (1.0f - flatAlpha);
        continue;
      }
      const ImVec2 uv(w0 * v0.uv.x + w1 * v1.uv.x + w2 * v2.uv.x, w0 * v0.uv.y + w1 * v1.uv.y + w2 * v2.uv.y);
      const ImVec4 t = texel(tex, uv);
      const float a = (w0 * c0.w + w1 * c1.w + w2 * c2.w) * t.w;
      float* out = &canvas.rgb[(static_cast<size_t>(y) * canvas.width + x) * 3];
      const float src[3] = {(w0 * c0.x + w1 * c1.x + w2 * c2.x) * t.x, (w0 * c0.y + w1 * c1.y + w2 * c2.y) * t.y,
                            (w0 * c0.z + w1 * c1.z + w2 * c2.z) * t.z};
      for (int k = 0; k < 3; ++k) out[k] = src[k] * a + out[k] * (1.0f - a);
    }
  }
}

}  // namespace

std::vector<Fault> findFaults(const std::vector<RecordedItem>& items) {
  const GlyphTable glyphs = glyphTable();
  std::vector<TextRun> runs;
  for (ImGuiWindow* window : GImGui->Windows) {
    if (windowVisible(window)) collectRuns(*window, glyphs, runs);
  }
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const Box screen{viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y)};
  std::vector<Fault> faults;
  checkRuns(runs, items, screen, faults);
  for (ImGuiWindow* window : GImGui->Windows) {
    if (windowVisible(window) && !(window->Flags & ImGuiWindowFlags_Tooltip)) checkContent(*window, runs, faults);
  }
  checkItems(items, screen, faults);
  checkTabs(faults);
  // One fault a text: a text cut at its box's edge is also what makes its
  // window's content too wide.
  std::vector<Fault> unique;
  for (const Fault& fault : faults) {
    bool seen = false;
    for (const Fault& u : unique) seen = seen || (u.text == fault.text && u.window == fault.window);
    if (!seen) unique.push_back(fault);
  }
  return unique;
}

std::string describe(const Fault& fault) {
  std::string line = fault.kind + ": \"" + fault.text + "\" in " + fault.window + " at " + boxText(fault.where);
  if (fault.kind == "overlaps") return line + " runs into \"" + fault.other + "\" at " + boxText(fault.box);
  if (fault.kind == "tab shortened") return line + ", its label needs " + boxText(fault.box);
  return line + ", its box " + boxText(fault.box);
}

bool writePicture(const std::string& path) {
  const ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr || !data->Valid) return false;
  Canvas canvas;
  canvas.width = static_cast<int>(data->DisplaySize.x);
  canvas.height = static_cast<int>(data->DisplaySize.y);
  canvas.rgb.resize(static_cast<size_t>(canvas.width) * canvas.height * 3);
  for (size_t i = 0; i < canvas.rgb.size(); i += 3) {
    canvas.rgb[i] = 22 / 255.0f;
    canvas.rgb[i + 1] = 25 / 255.0f;
    canvas.rgb[i + 2] = 29 / 255.0f;
  }
  for (const ImDrawList* list : data->CmdLists) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) continue;
      const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
      for (unsigned i = 0; i + 3 <= cmd.ElemCount; i += 3) {
        fillTriangle(canvas, vtx[idx[i]], vtx[idx[i + 1]], vtx[idx[i + 2]], cmd.ClipRect, cmd.TexRef._TexData);
      }
    }
  }
  std::vector<unsigned char> pixels(static_cast<size_t>(canvas.width) * canvas.height * 4);
  for (size_t p = 0; p < static_cast<size_t>(canvas.width) * canvas.height; ++p) {
    for (int k = 0; k < 3; ++k) {
      pixels[p * 4 + k] = static_cast<unsigned char>(std::clamp(canvas.rgb[p * 3 + k], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    pixels[p * 4 + 3] = 255;
  }
  SetTraceLogLevel(LOG_WARNING);
  Image image{pixels.data(), canvas.width, canvas.height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
  return ExportImage(image, path.c_str());
}

}  // namespace fit_check
