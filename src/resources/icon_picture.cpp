// The program icon: a diskette with a little sector map on its label.
#include "resources/pictures.h"
#include "resources/skin_palette.h"

namespace sx::resources {
namespace {

constexpr int kIconSize = 32;
constexpr Rect kIconBody{3, 2, 29, 30};
constexpr Rect kIconShutter{9, 2, 23, 11};
constexpr Rect kIconShutterWindow{17, 4, 20, 9};
constexpr Rect kIconLabel{6, 14, 26, 28};
// Two pixels of cell and one of gap.
constexpr int kIconCellPitch = 3;

}  // namespace

Surface MakeIcon() {
  Surface s(kIconSize, kIconSize, palette::kFormBack);
  s.FillRect(kIconBody, palette::kButtonFace);
  s.FillRect(kIconShutter, palette::kShade1);
  s.FillRect(kIconShutterWindow, palette::kShade0);
  s.FillRect(kIconLabel, palette::kGround);
  // The limits keep whole cells inside the label: y runs 15, 18, 21, 24 and x runs from 7 to 22,
  // giving 4 rows of 6. The colour test picks the cells whose x + y is 28, a diagonal of three:
  // (13, 15), (10, 18) and (7, 21).
  for (int y = kIconLabel.top + 1; y + 2 < kIconLabel.bottom; y += kIconCellPitch)
    for (int x = kIconLabel.left + 1; x + 2 < kIconLabel.right; x += kIconCellPitch)
      s.FillRect(Rect{x, y, x + 2, y + 2},
                 (x + y) % 7 == 0 ? palette::kBadMark : palette::kCellFree);
  return s;
}

}  // namespace sx::resources
