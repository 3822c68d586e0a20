#pragma once
// The About box's own pictures, drawn by code: the skin (the whole window, black where the
// animation shows), the outline mask (white outside the window) and the field mask (white where
// the animation shows, black elsewhere).
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::about {

constexpr int kAboutWidth = 328;
constexpr int kAboutHeight = 234;
// The animation's part of the window: its top rows.
constexpr int kFieldHeight = 182;
// The OK button's click area over the skin.
constexpr Rect kOkArea{228, 208, 315, 228};

struct AboutPictures {
  Surface skin;
  Surface outlineMask;
  Surface fieldMask;
};

Surface DrawAboutSkin();
Surface DrawAboutOutlineMask();
Surface DrawAboutFieldMask();
AboutPictures DrawAboutPictures();

}  // namespace sx::about
