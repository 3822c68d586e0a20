#include "about/mask_region.h"

namespace sx::about {
namespace {

// The bordered window's client area starts one pixel in.
constexpr int kBorder = 1;
// The lower, rectangular part of the region ends one row below the 234-row picture.
constexpr int kLowerPartBottom = 235;

}  // namespace

Region BuildMaskRegion(const Surface& picture, Color transparent) {
  const int width = picture.Width();
  Region region(Rect{kBorder, kShapedRows, width + kBorder, kLowerPartBottom});
  for (int row = 0; row < kShapedRows && row < picture.Height(); ++row) {
    int col = 0;
    while (col < width) {
      if (picture.GetPixel(col, row) == transparent) {
        ++col;
        continue;
      }
      int start = col;
      while (col < width && picture.GetPixel(col, row) != transparent)
        ++col;
      int end = col - 1;  // last column of the run; a run reaching the edge ends at W - 1
      region.Add(Rect{start + kBorder, row + kBorder, end + 2 * kBorder, row + 2 * kBorder});
    }
  }
  return region;
}

Region ClientShape(const Surface& picture, Color transparent) {
  return BuildMaskRegion(picture, transparent).Offset(-kBorder, -kBorder);
}

}  // namespace sx::about
