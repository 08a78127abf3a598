// Files embedded in the launcher at build time: the three fonts (fetched by
// scripts/fetch_deps.sh) and the window icon (painted by qln_make_icon).
#pragma once

extern "C" {
extern const unsigned char qln_font_heading[];  // Roboto Medium
extern const unsigned long long qln_font_heading_size;
extern const unsigned char qln_font_body[];     // Open Sans Regular
extern const unsigned long long qln_font_body_size;
extern const unsigned char qln_font_icons[];    // Font Awesome 6 Free Solid 6.1.1
extern const unsigned long long qln_font_icons_size;
extern const unsigned char qln_window_icon[];   // 256 x 256 RGBA PNG
extern const unsigned long long qln_window_icon_size;
}
