#pragma once
// The program's own text: glyph cells copied from the skin strips (styles 1-3) or the built-in
// tall face drawn pixel by pixel (style 4). Codes outside 32..90 are drawn as "-".
#include <string_view>

#include "render/surface.h"

namespace sx::resources {
class Skin;
}

namespace sx::render {

namespace text_style {
constexpr int kTall = 1;     // Letters(0), 5 × 8 cells
constexpr int kSmall = 2;    // Letters(1), 5 × 5 cells
constexpr int kDigits = 3;   // Numbers, 4 × 5 cells; 2-pixel gap for any other character
constexpr int kRedFace = 4;  // built-in face, red on #0F282F
}  // namespace text_style

constexpr Color kRedFaceFore = 0xFF0000;
constexpr Color kRedFaceBack = 0x0F282F;

// Draws text from (x, y) in one of the four styles; any other style draws nothing.
void DrawBitmapText(Surface& target, const resources::Skin& skin, int x, int y,
                    std::string_view text, int style);
// Text in the built-in tall face: each character a 7 × 9 background box, glyph pixels in fore,
// characters 5 pixels apart.
void DrawGlyphText(Surface& target, int x, int y, std::string_view text, Color fore, Color back);

}  // namespace sx::render
