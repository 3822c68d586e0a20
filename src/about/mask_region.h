#pragma once
// The About box's window shape, read from its outline mask picture.
#include "render/color.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::about {

// Picture rows that shape the window's top; everything below is one rectangle.
constexpr int kShapedRows = 90;

// The window region in the coordinates of the original bordered window, one pixel right of and
// below the picture's pixels: the lower part from (1, 90) to (W + 1, 235) exclusive, and for
// each picture row 0..89 one rectangle per run of pixels that are not `transparent`.
Region BuildMaskRegion(const Surface& picture, Color transparent);

// The same region in client pixels of our borderless window (shifted back by the border).
Region ClientShape(const Surface& picture, Color transparent);

}  // namespace sx::about
