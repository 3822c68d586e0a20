#pragma once
// The see-through gaps of the window's lower part, in mask rows (the mask is 572 × 405; its rows
// 284..404 shape the bar and panel, panel y = mask row − 284). The two raised plates of the
// panel stand in white frames, joined to the rest of the panel only by two bridges, and the
// bottom edge has two notches.
#include "render/geometry.h"

namespace sx::resources::mask {

constexpr int kWidth = 572;
constexpr int kHeight = 405;
constexpr int kPanelMaskTop = 284;  // first mask row of the bar

// Frame around the left plate (the mode picture) and around the right plate (the clocks).
// Their top rows 306..309 reach into the bar and are one column narrower on the outer side.
constexpr Rect kLeftFrame{97, 306, 257, 384};
constexpr Rect kRightFrame{322, 306, 475, 384};
constexpr int kFrameTopRows = 4;  // rows 306..309
constexpr Rect kLeftFrameTop{98, 306, 257, 310};
constexpr Rect kRightFrameTop{322, 306, 474, 310};
// The plates inside the frames.
constexpr Rect kLeftPlate{104, 311, 251, 379};
constexpr Rect kRightPlate{327, 311, 470, 379};
// Where the inner sides of the frames stay solid.
constexpr Rect kLeftBridge{251, 330, 257, 361};
constexpr Rect kRightBridge{322, 330, 327, 361};
// Notches in the bottom edge.
constexpr Rect kLeftNotch{128, 384, 178, 405};
constexpr Rect kRightNotch{398, 384, 447, 405};

// True when the mask is white (cut away) at mask pixel (x, y).
bool CutAway(int x, int y);

}  // namespace sx::resources::mask
