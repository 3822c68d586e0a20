#pragma once
// The skin's colours: a dark teal ground, green and teal glyphs, mint lamps and grey bevels.
#include "render/color.h"
#include "render/map_colors.h"

namespace sx::resources::palette {

// Glyph strips and read-out windows.
constexpr Color kGround = Rgb(0x08, 0x21, 0x21);      // behind every strip glyph
constexpr Color kTallGlyph = Rgb(0x53, 0xD5, 0xBB);   // Letters(0)
constexpr Color kSmallGlyph = Rgb(0x21, 0xA5, 0x8C);  // Letters(1)
constexpr Color kDigitGlyph = Rgb(0x54, 0xFA, 0xA4);  // Numbers
constexpr Color kSegmentLit = Rgb(0x54, 0xFA, 0xA4);
constexpr Color kSegmentUnlit = Rgb(0x0B, 0x23, 0x22);

// Lamps and tabs.
constexpr Color kLampLit = Rgb(0x8F, 0xFA, 0xCF);
constexpr Color kLampDark = Rgb(0x00, 0x00, 0x00);
constexpr Color kLampGlint = Rgb(0xE8, 0xFF, 0xF4);
constexpr Color kLampRim = Rgb(0x20, 0x40, 0x3C);
constexpr Color kLampDarkGlint = Rgb(0x24, 0x34, 0x32);
constexpr Color kLampLitShade = Rgb(0x4F, 0xC8, 0x9A);

// Grey frame shades, darkest to lightest.
constexpr Color kShade0 = Rgb(0x44, 0x46, 0x44);
constexpr Color kShade1 = Rgb(0x94, 0x92, 0x94);
constexpr Color kShade2 = Rgb(0xCC, 0xCE, 0xCC);
constexpr Color kShade3 = Rgb(0xF4, 0xF6, 0xF4);

// Panel metal.
constexpr Color kFormBack = Rgb(0x00, 0x3E, 0x3E);  // the window's own background
constexpr Color kBarFace = Rgb(0x0C, 0x2E, 0x2E);
constexpr Color kPanelFace = Rgb(0x10, 0x36, 0x36);
constexpr Color kPlateFace = Rgb(0x16, 0x44, 0x42);
constexpr Color kMetalLight = Rgb(0x3C, 0x7E, 0x76);
constexpr Color kMetalShadow = Rgb(0x03, 0x10, 0x10);
constexpr Color kButtonFace = Rgb(0x1E, 0x52, 0x4E);
constexpr Color kButtonFaceLit = Rgb(0x2E, 0x78, 0x70);
constexpr Color kLabel = Rgb(0x21, 0xA5, 0x8C);
constexpr Color kLabelBright = Rgb(0x8F, 0xFA, 0xCF);
constexpr Color kCutAway = Rgb(0x00, 0x00, 0x00);  // behind the mask's see-through gaps

// The sector map.
constexpr Color kMapBack = Rgb(0x06, 0x1A, 0x1A);
// The empty cell's outline and inside: an untested sector's outline, a free sector's area.
constexpr Color kCellOutline = *render::TestColor(disk::SectorTestCode::kNotTested);
constexpr Color kCellFree = render::AreaColor(disk::SectorAreaCode::kFree);
constexpr Color kBadMark = render::AreaColor(disk::SectorAreaCode::kMarkedBad);
constexpr Color kCellFreeDither = Rgb(0x06, 0x3A, 0x3C);
constexpr Color kRuler = Rgb(0x21, 0xA5, 0x8C);
constexpr Color kRulerMinor = Rgb(0x17, 0x6A, 0x5C);

// Mask colours.
constexpr Color kMaskInside = Rgb(0, 0, 0);
constexpr Color kMaskOutside = Rgb(0xFF, 0xFF, 0xFF);

// The GO button.
constexpr Color kGoField = Rgb(0x08, 0x21, 0x21);
constexpr Color kGoDoor = Rgb(0x2A, 0x6A, 0x62);
constexpr Color kGoDoorEdge = Rgb(0x8F, 0xFA, 0xCF);
constexpr Color kGoStripe = Rgb(0x18, 0x48, 0x42);

}  // namespace sx::resources::palette
