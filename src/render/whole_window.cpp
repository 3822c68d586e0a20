/*
 * Paints the window from back to front: the empty map and the slider's strip, the panel's ground,
 * the selected mode's parts, the selector and tabs, the buttons with the GO frame and caption, and
 * the clock hands last. The order matters, because a later step covers what an earlier one left in
 * the same place.
 */
#include "render/whole_window.h"

#include "render/bar_buttons.h"
#include "render/clock_hands.h"
#include "render/option_panels.h"
#include "render/panel_layout.h"
#include "render/panels.h"
#include "render/views.h"
#include "resources/skin.h"

namespace sx::render {
namespace {

// The track slider's place on the map (its strip; the cursors are the slider's own).
constexpr int kSliderLeft = 4;
constexpr int kSliderTop = 8;

}  // namespace

int DrawWholeWindow(Surface& target, const WindowState& state, const resources::Skin& skin,
                    const WindowLooks& looks) {
  const View view = state.CurrentView;
  int clockShown = -1;
  PaintTopBackground(target, skin, view, state.geometry);
  // BarTop serves as the test for a known view: at -1 no map was painted either.
  if (BarTop(view) >= 0) target.Copy(skin.SliderStrip(), kSliderLeft, kSliderTop);
  PaintPanelBackground(target, skin, view, clockShown);
  PaintModePicture(target, skin, state);
  DrawModeOptions(target, skin, state, looks.fatUnreadable);
  DrawStepSelector(target, skin, state);
  DrawModeTabs(target, state);

  DrawCloseButton(target, skin, view, looks.closeLit ? 1 : 0);
  DrawDiskButton(target, skin, view, looks.diskLit ? 1 : 0);
  for (const View button : kAllViews)
    DrawViewButton(target, skin, view, button,
                   looks.viewLit[static_cast<std::size_t>(ToNumber(button))] ? 1 : 0);
  DrawGoFrame(target, skin, view, looks.goFrame);
  DrawGoCaption(target, skin, state, looks.goFrame);

  const int y0 = PanelOrigin(view);
  // Hands need both a panel origin and a time of day; if either is negative, nothing is drawn and
  // clockShown is not updated.
  if (y0 >= 0 && looks.clockSeconds >= 0) {
    DrawClockHands(target, looks.clockSeconds, true, layout::clocks::kCentreX,
                   y0 + layout::clocks::kCentreY, layout::clocks::kRadius);
    clockShown = looks.clockSeconds;
  }
  return clockShown;
}

}  // namespace sx::render
