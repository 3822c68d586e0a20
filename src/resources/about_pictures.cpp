// The About box's pictures, 328 × 234: the skin (black where the animation shows), the outline
// mask (white outside the window: rounded top corners) and the animation mask (white where the
// animation shows). The OK area is at (228, 208), 87 × 20.
#include "render/bevel.h"
#include "resources/picture_kit.h"
#include "resources/pictures.h"
#include "resources/skin_palette.h"
#include "resources/small_font.h"

namespace sx::resources {
namespace {

constexpr int kWidth = 328, kHeight = 234;
constexpr Rect kViewport{4, 4, 324, 178};  // where the animation shows
constexpr int kFieldHeight = 182;
constexpr Rect kOkButton{228, 208, 315, 228};  // 87 × 20
constexpr int kCornerRadius = 12;
constexpr int kTitleX = 12, kTitleY = 190;
constexpr int kLineX = 12, kLineY = 204;

// The icon: a diskette with a little sector map on its label.
constexpr int kIconSize = 32;
constexpr Rect kIconBody{3, 2, 29, 30};
constexpr Rect kIconShutter{9, 2, 23, 11};
constexpr Rect kIconShutterWindow{17, 4, 20, 9};
constexpr Rect kIconLabel{6, 14, 26, 28};
constexpr int kIconCellPitch = 3;

// True inside the window's outline: the top corners are rounded, the rest is rectangular.
bool InsideOutline(int x, int y) {
  const int r = kCornerRadius;
  if (y >= r) return true;
  int cx = -1;
  if (x < r) cx = r;
  if (x >= kWidth - r) cx = kWidth - 1 - r;
  if (cx < 0) return true;
  const int dx = x - cx, dy = y - r;
  return dx * dx + dy * dy <= r * r;
}

}  // namespace

Surface MakeAboutSkin() {
  Surface s(kWidth, kHeight, palette::kPanelFace);
  kit::RaisedPlate(s, Rect{0, 0, kWidth, kHeight}, palette::kPanelFace);
  // The viewport: black, in a sunken frame.
  kit::SunkenWell(
      s, Rect{kViewport.left - 2, kViewport.top - 2, kViewport.right + 2, kViewport.bottom + 2},
      palette::kMaskInside);
  s.FillRect(kViewport, palette::kMaskInside);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!InsideOutline(x, y)) s.SetPixel(x, y, palette::kMaskOutside);
  DrawTallCaption(s, kTitleX, kTitleY, "SECTORIX", palette::kTallGlyph);
  DrawSmallCaption(s, kLineX, kLineY, "FLOPPY DISK SECTOR TOOL", palette::kLabel);
  s.FillRect(kOkButton, palette::kButtonFace);
  render::DrawBevel(s, render::bevel::kDeepRaised, kOkButton.left, kOkButton.top, kOkButton.Width(),
                    kOkButton.Height());
  DrawTallCaption(s, kit::CentredCaptionX(kOkButton.left, kOkButton.Width(), 2), kOkButton.top + 6,
                  "OK", palette::kLabelBright);
  return s;
}

Surface MakeAboutMask() {
  Surface s(kWidth, kHeight, palette::kMaskInside);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!InsideOutline(x, y)) s.SetPixel(x, y, palette::kMaskOutside);
  return s;
}

Surface MakeAboutAnimationMask() {
  Surface s(kWidth, kHeight, palette::kMaskInside);
  s.FillRect(kViewport.Intersect(Rect{0, 0, kWidth, kFieldHeight}), palette::kMaskOutside);
  return s;
}

Surface MakeIcon() {
  Surface s(kIconSize, kIconSize, palette::kFormBack);
  s.FillRect(kIconBody, palette::kButtonFace);
  s.FillRect(kIconShutter, palette::kShade1);
  s.FillRect(kIconShutterWindow, palette::kShade0);
  s.FillRect(kIconLabel, palette::kGround);
  for (int y = kIconLabel.top + 1; y + 2 < kIconLabel.bottom; y += kIconCellPitch)
    for (int x = kIconLabel.left + 1; x + 2 < kIconLabel.right; x += kIconCellPitch)
      s.FillRect(Rect{x, y, x + 2, y + 2},
                 (x + y) % 7 == 0 ? palette::kBadMark : palette::kCellFree);
  return s;
}

}  // namespace sx::resources
