/*
 * Paints the plates, wells, lamps and buttons straight into the caller's surface, in that
 * surface's own coordinates, and keeps no state. Each piece fills its whole area first and then
 * draws edges, digits or text over it, so a later call covers an earlier one where they overlap.
 * The two window helpers take the corner of their content and grow a sunken well 2 pixels around
 * it.
 */
#include "resources/picture_kit.h"

#include "render/bevel.h"
#include "render/segment_digits.h"
#include "resources/skin_palette.h"
#include "resources/small_font.h"

namespace sx::resources::kit {

void RaisedPlate(Surface& s, const Rect& r, Color face) {
  s.FillRect(r, face);
  s.FillRect(Rect{r.left, r.top, r.right, r.top + 1}, palette::kMetalLight);
  s.FillRect(Rect{r.left, r.top, r.left + 1, r.bottom}, palette::kMetalLight);
  s.FillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, palette::kMetalShadow);
  // Starting one row down keeps the top right corner light, while the bottom edge has already
  // darkened the bottom left one. SunkenWell splits its corners the same way with the shades
  // swapped.
  s.FillRect(Rect{r.right - 1, r.top + 1, r.right, r.bottom}, palette::kMetalShadow);
}

void SunkenWell(Surface& s, const Rect& r, Color inside) {
  s.FillRect(r, inside);
  s.FillRect(Rect{r.left, r.top, r.right, r.top + 1}, palette::kMetalShadow);
  s.FillRect(Rect{r.left, r.top, r.left + 1, r.bottom}, palette::kMetalShadow);
  s.FillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, palette::kMetalLight);
  s.FillRect(Rect{r.right - 1, r.top + 1, r.right, r.bottom}, palette::kMetalLight);
}

void Lamp(Surface& s, int x, int y, bool lit) {
  const Color body = lit ? palette::kLampLit : palette::kLampDark;
  s.FillRect(Rect::FromSize(x, y, 6, 6), body);
  // Round it off: the four corners show the rim of the lamp's hole.
  for (Point c : {Point{0, 0}, Point{5, 0}, Point{0, 5}, Point{5, 5}})
    s.SetPixel(x + c.x, y + c.y, palette::kLampRim);
  // A glint up left; a lit lamp is a little darker down right.
  s.SetPixel(x + 1, y + 1, lit ? palette::kLampGlint : palette::kLampDarkGlint);
  if (lit) s.SetPixel(x + 4, y + 4, palette::kLampLitShade);
}

void DigitWindow(Surface& s, int x, int y, int digits) {
  // The last digit needs no gap after it, so one column is dropped from the digits' total pitch.
  const int w = digits * render::kSegmentDigitPitch - 1;
  SunkenWell(s, Rect{x - 2, y - 2, x + w + 2, y + render::kSegmentDigitHeight + 2},
             palette::kGround);
  for (int i = 0; i < digits; ++i)
    render::DrawSegmentDigit(s, x + i * render::kSegmentDigitPitch, y, -1);
}

void TextWindow(Surface& s, int x, int y, int width, int height) {
  SunkenWell(s, Rect{x - 2, y - 2, x + width + 2, y + height + 2}, palette::kGround);
}

void CaptionedButton(Surface& s, const Rect& r, std::string_view caption, int labelX, int labelY) {
  s.FillRect(r, palette::kButtonFace);
  render::DrawBevel(s, render::Bevel::kThinRaised, r.left, r.top, r.Width(), r.Height());
  DrawSmallCaption(s, labelX, labelY, caption, palette::kLabelBright);
}

void DarkSlot(Surface& s, int x, int y) {
  // FilledBox includes its far corner, unlike the Rect fills above: x to x + 2 is 3 columns, y to
  // y + 5 is 6 rows.
  s.FilledBox(x, y, x + 2, y + 5, palette::kLampDark);
}

int CentredCaptionX(int left, int width, int count) {
  // Four characters are 19 pixels wide, so in a width of 30 starting at 10 the caption starts at
  // 15, with the odd pixel left over on the right.
  return left + (width - CaptionWidth(count)) / 2;
}

}  // namespace sx::resources::kit
