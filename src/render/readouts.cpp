/*
 * Places seven-segment numbers and hh:mm:ss times on the panel by adding the view's panel origin
 * to y, then leaves the drawing to the digit and text routines; a negative origin means nothing is
 * drawn.
 */
#include "render/readouts.h"

#include "render/bitmap_text.h"
#include "render/panels.h"
#include "render/segment_digits.h"
#include "render/text_format.h"

namespace sx::render {

void DrawPanelNumber(Surface& target, View view, int x, int y, long long value, int digits) {
  const int y0 = PanelOrigin(view);
  if (y0 < 0) return;
  DrawSegmentNumber(target, x, y0 + y, value, digits);
}

void DrawPanelHms(Surface& target, const resources::Skin& skin, View view, int x, int y,
                  long long seconds) {
  const int y0 = PanelOrigin(view);
  if (y0 < 0) return;
  DrawBitmapText(target, skin, x, y0 + y, FormatHms(seconds), text_style::kDigits);
}

}  // namespace sx::render
