// The small program pictures of the bar and panel: close, disk and view buttons, the lit bar of
// the transfer-size selector and the two lamps.
#include <algorithm>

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
constexpr int kViewSize = 11;
constexpr int kSelectorWidth = 14, kSelectorHeight = 3;
constexpr int kLampSize = 6;

Color Face(bool lit) {
  return lit ? palette::kButtonFaceLit : palette::kButtonFace;
}
Color Ink(bool lit) {
  return lit ? palette::kLabelBright : palette::kLabel;
}

// The icon of a view inside its button: the parts the view shows, stacked.
struct ViewIcon {
  bool surface;  // the tall sector map (else the thin strip)
  bool panel;    // the control panel
};
constexpr ViewIcon kViewIcons[4] = {{false, true}, {true, false}, {false, false}, {true, true}};

}  // namespace

Surface MakeCloseButton(bool lit) {
  Surface s(kCloseWidth, kCloseHeight, Face(lit));
  render::DrawBevel(s, render::bevel::kThinRaised, 0, 0, kCloseWidth, kCloseHeight);
  DrawSmallCaption(s, kit::CentredCaptionX(0, kCloseWidth, 5), kCloseCaptionY, "CLOSE", Ink(lit));
  return s;
}

Surface MakeDiskButton(bool lit) {
  // A diskette: body, metal shutter with its window at the top, label below.
  Surface s(kDiskWidth, kDiskHeight, palette::kBarFace);
  const Color body = lit ? palette::kButtonFaceLit : palette::kButtonFace;
  s.FillRect(Rect{1, 0, 13, 13}, body);
  s.SetPixel(12, 0, palette::kBarFace);  // the clipped corner
  s.FillRect(Rect{4, 0, 10, 5}, palette::kShade1);
  s.FillRect(Rect{7, 1, 9, 4}, palette::kShade0);
  s.FillRect(Rect{3, 7, 11, 13}, lit ? palette::kShade3 : palette::kShade2);
  s.FillRect(Rect{4, 9, 10, 10}, Ink(lit));
  return s;
}

Surface MakeViewButton(int view, bool lit) {
  Surface s(kViewSize, kViewSize, Face(lit));
  render::DrawBevel(s, render::bevel::kThinRaised, 0, 0, kViewSize, kViewSize);
  const ViewIcon icon = kViewIcons[view & 3];
  const Color ink = Ink(lit);
  int y = 2;
  const int mapRows = icon.surface ? 4 : 1;
  s.FillRect(Rect{2, y, 9, y + mapRows}, ink);  // the map
  y += mapRows + 1;
  s.FillRect(Rect{2, y, 9, y + 1}, ink);  // the bar
  y += 2;
  if (icon.panel) s.FillRect(Rect{2, y, 9, std::min(y + 2, 9)}, ink);  // the panel
  return s;
}

Surface MakeSelectorBar() {
  Surface s(kSelectorWidth, kSelectorHeight, palette::kLampLit);
  s.FillRect(Rect{0, 0, kSelectorWidth, 1}, palette::kLampGlint);
  s.FillRect(Rect{0, 2, kSelectorWidth, 3}, Rgb(0x4F, 0xC8, 0x9A));
  return s;
}

Surface MakeLampPicture(bool lit) {
  Surface s(kLampSize, kLampSize, palette::kLampRim);
  kit::Lamp(s, 0, 0, lit);
  return s;
}

}  // namespace sx::resources
