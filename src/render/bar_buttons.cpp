/*
 * Copies ready-made skin pictures into the button bar and writes the caption on GO. Nothing is
 * remembered between calls: each drawer gets the look, view or state it needs as arguments and
 * finds the bar through BarTop, drawing nothing when that is negative. Pictures go through Place,
 * while the caption does the same check itself because it is text. The caption lies on the open GO
 * picture, so frame 0 has to be drawn before it.
 */
#include "render/bar_buttons.h"

#include "render/bitmap_text.h"
#include "render/panel_layout.h"
#include "render/views.h"
#include "resources/skin.h"

namespace sx::render {
namespace {

namespace B = layout::bar;
namespace P = resources::picture;

// Only this value selects the highlighted picture; any other number, not just 0, gives the normal
// one.
constexpr int kLitValue = 1;
// GO's caption in each mode and where it starts.
struct ModeCaption {
  engine::Mode mode;
  const char* text;
  int x;
};
constexpr ModeCaption kModeCaptions[] = {
    {engine::Mode::kScan, "SCAN", B::kGoCaptionScanX},
    {engine::Mode::kFormat, "FORMAT", B::kGoCaptionFormatX},
    {engine::Mode::kRecover, "RECOVER", B::kGoCaptionRecoverX},
    {engine::Mode::kEdit, "EDIT", B::kGoCaptionEditX},
};
constexpr const char* kCaptionBlanks = "       ";  // seven cells over x 273..307

// Here x is a surface coordinate, but y counts from the top of the bar, which depends on the view.
void Place(Surface& target, const Surface& picture, View view, int x, int y) {
  const int y0 = BarTop(view);
  if (y0 < 0) return;
  target.Copy(picture, x, y0 + y);
}

}  // namespace

void DrawCloseButton(Surface& target, const resources::Skin& skin, View view, int lit) {
  Place(target, skin.Picture(lit == kLitValue ? P::kCloseLit : P::kCloseNormal), view,
        B::kClose.left, B::kClose.top);
}

void DrawDiskButton(Surface& target, const resources::Skin& skin, View view, int lit) {
  Place(target, skin.Picture(lit == kLitValue ? P::kDiskLit : P::kDiskNormal), view, B::kDisk.left,
        B::kDisk.top);
}

void DrawViewButton(Surface& target, const resources::Skin& skin, View view, View button, int lit) {
  const int number = P::ViewButton(button, lit == kLitValue);
  // Number 0 means there is no picture to copy; leaving here also comes before `button` is used as
  // an index into the position table.
  if (number == 0) return;
  Place(target, skin.Picture(number), view,
        B::kViewButtonLeft[static_cast<std::size_t>(ToNumber(button))], B::kViewButtonTop);
}

void DrawGoFrame(Surface& target, const resources::Skin& skin, View view, int goFrame) {
  if (goFrame < 0 || goFrame > 5) return;
  // Picture numbers fall as the frame number rises: frame 0 is 206 and frame 5 is 201, so the
  // range check above keeps the number within those six pictures.
  Place(target, skin.Picture(P::kGoOpen - goFrame), view, B::kGo.left, B::kGo.top);
}

void DrawGoCaption(Surface& target, const resources::Skin& skin, const WindowState& state,
                   int goFrame) {
  if (goFrame != 0) return;
  const int y0 = BarTop(state.CurrentView);
  if (y0 < 0) return;
  const int y = y0 + B::kGoCaptionY;
  // Captions differ in length and start, so the whole field is wiped first; otherwise EDIT written
  // after RECOVER would leave letters of the old word standing.
  DrawBitmapText(target, skin, B::kGoCaptionBlankX, y, kCaptionBlanks, text_style::kTall);
  for (const ModeCaption& caption : kModeCaptions) {
    // STOP is also written from inside this match, so a selected mode that is not in the table
    // leaves the field blank even while an operation runs.
    if (caption.mode != state.SelectedMode) continue;
    if (state.ActiveOperation != engine::Mode::kNone)
      DrawBitmapText(target, skin, B::kGoCaptionStopX, y, "STOP", text_style::kRedFace);
    else
      DrawBitmapText(target, skin, caption.x, y, caption.text, text_style::kTall);
  }
}

}  // namespace sx::render
