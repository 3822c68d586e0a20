/*
 * Builds the window mask by starting with a solid surface and whitening each pixel from the bar's
 * first row down that CutAway reports as a gap.
 */
#include "resources/window_mask.h"

#include "resources/pictures.h"
#include "resources/skin_palette.h"

namespace sx::resources {

bool mask::CutAway(int x, int y) {
  auto frame = [x, y](const Rect& outer, const Rect& top, const Rect& plate, const Rect& bridge) {
    // Plates and bridges lie within the frame's outline, so they must be ruled out first.
    if (plate.Contains(x, y) || bridge.Contains(x, y)) return false;
    // In the left frame (97, 308) stays solid, while (97, 310) is cut away.
    if (y < top.bottom) return top.Contains(x, y);
    return outer.Contains(x, y);
  };
  return frame(kLeftFrame, kLeftFrameTop, kLeftPlate, kLeftBridge) ||
         frame(kRightFrame, kRightFrameTop, kRightPlate, kRightBridge) ||
         kLeftNotch.Contains(x, y) || kRightNotch.Contains(x, y);
}

Surface MakeWindowMask() {
  Surface s(mask::kWidth, mask::kHeight, palette::kMaskInside);
  for (int y = mask::kPanelMaskTop; y < mask::kHeight; ++y)
    for (int x = 0; x < mask::kWidth; ++x)
      if (mask::CutAway(x, y)) s.SetPixel(x, y, palette::kMaskOutside);
  return s;
}

}  // namespace sx::resources
