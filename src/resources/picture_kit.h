#pragma once
// Small drawing pieces the skin pictures are made of: plates, wells, lamps, digit windows and
// captioned buttons.
#include <string_view>

#include "render/surface.h"

namespace sx::resources::kit {

// A raised metal plate: face, light top and left edge, dark bottom and right edge.
void RaisedPlate(Surface& s, const Rect& r, Color face);
// A sunken well: inside colour, dark top and left edge, light bottom and right edge.
void SunkenWell(Surface& s, const Rect& r, Color inside);
// The 6 × 6 round lamp with its top-left at (x, y).
void Lamp(Surface& s, int x, int y, bool lit);
// A window of unlit seven-segment digits with a sunken rim 2 pixels around it.
void DigitWindow(Surface& s, int x, int y, int digits);
// A well for style-3 text of `characters` digit cells (4 pixels each) with a 2-pixel rim.
void TextWindow(Surface& s, int x, int y, int width, int height);
// A button face with the thin raised frame and a small caption starting at (labelX, labelY).
void CaptionedButton(Surface& s, const Rect& r, std::string_view caption, int labelX, int labelY);
// A slot lamp's dark box (3 × 6) at (x, y).
void DarkSlot(Surface& s, int x, int y);
// Centred start x for a caption of `count` small or tall characters inside [left, left + width).
int CentredCaptionX(int left, int width, int count);

}  // namespace sx::resources::kit
