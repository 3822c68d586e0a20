// The small program pictures of the bar and panel: close, disk and view buttons, the lit bar of
// the transfer-size selector and the two lamps.
#include "render/bevel.h"
#include "resources/picture_kit.h"
#include "resources/pictures.h"
#include "resources/skin_palette.h"
#include "resources/small_font.h"

namespace sx::resources {
namespace {

constexpr int kCloseWidth = 47, kCloseHeight = 11;
constexpr int kCloseCaptionY = 3;
constexpr int kDiskWidth = 14, kDiskHeight = 13;
constexpr Rect kDiskBody{1, 0, 13, 13};
constexpr Point kDiskClippedCorner{12, 0};
constexpr Rect kDiskShutter{4, 0, 10, 5};
constexpr Rect kDiskShutterWindow{7, 1, 9, 4};
constexpr Rect kDiskLabel{3, 7, 11, 13};
constexpr Rect kDiskLabelLine{4, 9, 10, 10};
constexpr int kViewSize = 11;
constexpr int kSelectorWidth = 14, kSelectorHeight = 3;
constexpr int kLampSize = 6;

Color Face(bool lit) {
  return lit ? palette::kButtonFaceLit : palette::kButtonFace;
}
Color Ink(bool lit) {
  return lit ? palette::kLabelBright : palette::kLabel;
}

// The icon of a view inside its button: the rows of the parts the view shows (map, bar, panel),
// first and last row inside the 11 × 11 button; an empty part has last < first.
struct ViewIcon {
  int mapFirst, mapLast, barRow, panelFirst, panelLast;
};
constexpr ViewIcon kViewIcons[4] = {
    // by the views' numbers
    {2, 2, 4, 6, 8},   // CENTRAL VIEW: strip, bar, panel
    {2, 5, 7, 0, -1},  // SURFACE VIEW: surface, bar
    {2, 2, 4, 0, -1},  // SMALL VIEW: strip, bar
    {2, 4, 6, 8, 8},   // FULL VIEW: surface, bar, panel
};
constexpr int kIconLeft = 2, kIconRight = 9;

}  // namespace

Surface MakeCloseButton(bool lit) {
  Surface s(kCloseWidth, kCloseHeight, Face(lit));
  render::DrawBevel(s, render::Bevel::kThinRaised, 0, 0, kCloseWidth, kCloseHeight);
  DrawSmallCaption(s, kit::CentredCaptionX(0, kCloseWidth, 5), kCloseCaptionY, "CLOSE", Ink(lit));
  return s;
}

Surface MakeDiskButton(bool lit) {
  // A diskette: body, metal shutter with its window at the top, label below.
  Surface s(kDiskWidth, kDiskHeight, palette::kBarFace);
  const Color body = lit ? palette::kButtonFaceLit : palette::kButtonFace;
  s.FillRect(kDiskBody, body);
  s.SetPixel(kDiskClippedCorner.x, kDiskClippedCorner.y, palette::kBarFace);
  s.FillRect(kDiskShutter, palette::kShade1);
  s.FillRect(kDiskShutterWindow, palette::kShade0);
  s.FillRect(kDiskLabel, lit ? palette::kShade3 : palette::kShade2);
  s.FillRect(kDiskLabelLine, Ink(lit));
  return s;
}

Surface MakeViewButton(render::View view, bool lit) {
  Surface s(kViewSize, kViewSize, Face(lit));
  render::DrawBevel(s, render::Bevel::kThinRaised, 0, 0, kViewSize, kViewSize);
  const ViewIcon& icon = kViewIcons[static_cast<std::size_t>(render::ToNumber(view)) & 3];
  const Color ink = Ink(lit);
  s.FillRect(Rect{kIconLeft, icon.mapFirst, kIconRight, icon.mapLast + 1}, ink);
  s.FillRect(Rect{kIconLeft, icon.barRow, kIconRight, icon.barRow + 1}, ink);
  s.FillRect(Rect{kIconLeft, icon.panelFirst, kIconRight, icon.panelLast + 1}, ink);
  return s;
}

Surface MakeSelectorBar() {
  Surface s(kSelectorWidth, kSelectorHeight, palette::kLampLit);
  s.FillRect(Rect{0, 0, kSelectorWidth, 1}, palette::kLampGlint);
  s.FillRect(Rect{0, 2, kSelectorWidth, 3}, palette::kLampLitShade);
  return s;
}

Surface MakeLampPicture(bool lit) {
  Surface s(kLampSize, kLampSize, palette::kLampRim);
  kit::Lamp(s, 0, 0, lit);
  return s;
}

}  // namespace sx::resources
