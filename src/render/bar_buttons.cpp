#include "render/bar_buttons.h"

#include "render/bitmap_text.h"
#include "render/panel_layout.h"
#include "render/views.h"
#include "resources/skin.h"

namespace sx::render {
namespace {

namespace B = layout::bar;
namespace P = resources::picture;

constexpr int kLitValue = 1;
constexpr const char* kModeCaption[5] = {"", "SCAN", "FORMAT", "RECOVER", "EDIT"};
constexpr const char* kCaptionBlanks = "       ";  // seven cells over x 273..307

void Place(Surface& target, const Surface& picture, int view, int x, int y) {
  const int y0 = BarTop(view);
  if (y0 < 0) return;
  target.Copy(picture, x, y0 + y);
}

}  // namespace

void DrawCloseButton(Surface& target, const resources::Skin& skin, int view, int lit) {
  Place(target, skin.Picture(lit == kLitValue ? P::kCloseLit : P::kCloseNormal), view,
        B::kClose.left, B::kClose.top);
}

void DrawDiskButton(Surface& target, const resources::Skin& skin, int view, int lit) {
  Place(target, skin.Picture(lit == kLitValue ? P::kDiskLit : P::kDiskNormal), view, B::kDisk.left,
        B::kDisk.top);
}

void DrawViewButton(Surface& target, const resources::Skin& skin, int view, int index, int lit) {
  if (index < 0 || index > 3) return;
  const int number = P::kViewButtonFirst + 2 * index + (lit == kLitValue ? 1 : 0);
  Place(target, skin.Picture(number), view, B::kViewButtonLeft[index], B::kViewButtonTop);
}

void DrawGoFrame(Surface& target, const resources::Skin& skin, int view, int goFrame) {
  if (goFrame < 0 || goFrame > 5) return;
  Place(target, skin.Picture(P::kGoOpen - goFrame), view, B::kGo.left, B::kGo.top);
}

void DrawGoCaption(Surface& target, const resources::Skin& skin, const WindowState& state,
                   int goFrame) {
  if (goFrame != 0) return;
  const int y0 = BarTop(state.CurrentView);
  if (y0 < 0) return;
  const int y = y0 + B::kGoCaptionY;
  DrawBitmapText(target, skin, B::kGoCaptionBlankX, y, kCaptionBlanks, text_style::kTall);
  const int mode = state.SelectedMode;
  if (mode < engine::mode::kScan || mode > engine::mode::kEdit) return;
  if (state.ActiveOperation != engine::mode::kNone) {
    DrawBitmapText(target, skin, B::kGoCaptionStopX, y, "STOP", text_style::kRedFace);
    return;
  }
  DrawBitmapText(target, skin, B::kGoCaptionX[mode], y, kModeCaption[mode], text_style::kTall);
}

}  // namespace sx::render
