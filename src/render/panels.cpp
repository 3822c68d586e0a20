/*
 * Paints the bar and control panel from the window state. Layout places are in panel coordinates;
 * PanelOrigin supplies the row to add to them, or -1, on which the other drawers return without
 * drawing. The background has to be painted first, because the mode picture, tabs, selector cells
 * and bevels go on top of it. No state is kept between calls.
 */
#include "render/panels.h"

#include "render/bevel.h"
#include "render/panel_layout.h"
#include "render/views.h"
#include "resources/skin.h"

namespace sx::render {
namespace {

namespace L = layout;

constexpr Color kLit = 0x8FFACF;
constexpr Color kDark = 0x000000;

// The picture of each mode's panel.
struct ModePicture {
  engine::Mode mode;
  int picture;
};
constexpr ModePicture kModePictures[] = {
    {engine::Mode::kScan, resources::central::kScanPanel},
    {engine::Mode::kFormat, resources::central::kFormatPanel},
    {engine::Mode::kRecover, resources::central::kRecoverPanel},
    {engine::Mode::kEdit, resources::central::kEditPanel},
};

// Consecutive numbers: PanelButtonRect tests the three as one range.
constexpr int kIncreaseRetryItem = 6, kDecreaseRetryItem = 7, kFileNameItem = 8;

}  // namespace

int PanelOrigin(View view) {
  return PanelShown(view) ? BarTop(view) : -1;
}

void PaintPanelBackground(Surface& target, const resources::Skin& skin, View view,
                          int& clockShown) {
  // Three cases: bar with panel, bar alone, and nothing at all when BarTop is negative.
  if (PanelShown(view))
    target.Copy(skin.CentralPics(resources::central::kBarAndPanel), 0, BarTop(view));
  else if (BarTop(view) >= 0)
    target.Copy(skin.Picture(resources::picture::kBarAlone), 0, BarTop(view));
  clockShown = -1;
}

void PaintModePicture(Surface& target, const resources::Skin& skin, const WindowState& state) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  // A mode without a row in the table matches nothing, so the background stays as it is.
  for (const ModePicture& p : kModePictures)
    if (p.mode == state.SelectedMode)
      target.Copy(skin.CentralPics(p.picture), L::mode_picture::kLeft, y0 + L::mode_picture::kTop);
}

void DrawModeTabs(Surface& target, const WindowState& state) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  for (const ModeTab& tab : kModeTabs) {
    // With the origin at 284, tab 2 starts at row 284 + 10 + 36 = 330 and its triangle spans rows
    // 334 to 342.
    const int t = y0 + L::tabs::Top(tab.item);
    const bool selected = tab.mode == state.SelectedMode;
    const Color colour = selected ? kLit : kDark;
    target.SetDrawColor(colour);
    FillTriangle(target, colour, {L::tabs::kTriangleLeft, t + L::tabs::kTriangleTopOffset},
                 {L::tabs::kTriangleRight, t + L::tabs::kTriangleTopOffset},
                 {L::tabs::kTriangleLeft, t + L::tabs::kTriangleBottomOffset});
    DrawBevel(target, selected ? Bevel::kDeepSunken : Bevel::kDeepRaised, L::tabs::kLeft, t,
              L::tabs::kWidth, L::tabs::kHeight);
  }
}

void DrawStepSelector(Surface& target, const resources::Skin& skin, const WindowState& state) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  for (int i = 1; i <= 4; ++i) {
    // Cells run right to left: value 4 starts at x 19, value 1 at 19 + 75 = 94. A SectorsPerRead
    // outside 1 to 4 leaves all four dark.
    const int left = L::selector::CellLeft(i);
    if (i == state.SectorsPerRead)
      target.Copy(skin.Picture(resources::picture::kSelectorBar), left, y0 + L::selector::kTop);
    else
      target.FilledBox(left, y0 + L::selector::kTop, left + L::selector::kCellWidth - 1,
                       y0 + L::selector::kBottom, kDark);
  }
}

// Gives the place without the view's origin, which DrawPanelButton adds. Only RECOVER checks the
// item number; for the other families the caller must pass an item that has a button, as the
// rectangle is computed from whatever number comes in.
bool PanelButtonRect(ItemFamily family, int item, Rect& rect) {
  switch (family) {
    case ItemFamily::kScan:
      // Items 7 to 10 are the slot buttons: item 7 gives top 31, item 10 gives 31 + 45 = 76.
      rect = L::right_button::Nth(item - 7);
      return true;
    case ItemFamily::kFormat:
      rect = L::right_button::Nth(item - 3);
      return true;
    case ItemFamily::kRecover:
      if (item >= 3 && item <= 5) {
        rect = L::right_button::Nth(item - 3);
        return true;
      }
      if (item == kIncreaseRetryItem) rect = L::recover::kIncreaseButton;
      if (item == kDecreaseRetryItem) rect = L::recover::kDecreaseButton;
      if (item == kFileNameItem) rect = L::recover::kFileNameButton;
      // For any other item the result is false and rect keeps the caller's value.
      return item >= kIncreaseRetryItem && item <= kFileNameItem;
    case ItemFamily::kEdit:
      rect = L::edit::Action(item - 6);
      return true;
    case ItemFamily::kTabs:
      rect = Rect::FromSize(L::tabs::kLeft, L::tabs::Top(item), L::tabs::kWidth, L::tabs::kHeight);
      return true;
    default:
      return false;
  }
}

void DrawPanelButton(Surface& target, const WindowState& state, Bevel look, ItemFamily family,
                     int item) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  Rect r;
  if (!PanelButtonRect(family, item, r)) return;
  // Only y is moved, since panel x is already client x.
  DrawBevel(target, look, r.left, y0 + r.top, r.Width(), r.Height());
}

}  // namespace sx::render
