#pragma once
// The button bar and control panel backgrounds, the mode picture, the mode tabs, the
// transfer-size selector and the pressed and released looks of the panel's buttons. Each
// drawer draws what the state says and decides nothing; in the views without the panel
// (SURFACE VIEW, SMALL VIEW) the panel drawers return at once.
#include "engine/shared_state.h"
#include "render/bevel.h"
#include "render/panel_items.h"
#include "render/surface.h"
#include "render/view_state.h"

namespace sx::resources {
class Skin;
}

namespace sx::render {

// y0 of the panel coordinates when the view shows the panel (32 or 284), else -1.
int PanelOrigin(View view);

// The bar and, in CENTRAL and FULL VIEW, the panel at the bar top; sets clockShown to -1 (the
// background has no clock hands).
void PaintPanelBackground(Surface& target, const resources::Skin& skin, View view, int& clockShown);
// The 145 × 68 picture of SelectedMode at panel (105, 27); nothing for another mode.
void PaintModePicture(Surface& target, const resources::Skin& skin, const WindowState& state);
// The four tabs: the selected one sunken with a lit triangle, the others raised with black ones.
void DrawModeTabs(Surface& target, const WindowState& state);
// The selector: the lit bar in the cell of SectorsPerRead, the other cells black.
void DrawStepSelector(Surface& target, const resources::Skin& skin, const WindowState& state);
// DrawBevel with `look` on the rectangle of the pressable item (family, item), moved by y0.
void DrawPanelButton(Surface& target, const WindowState& state, Bevel look, ItemFamily family,
                     int item);
// The rectangle of a pressable item in panel coordinates; false when (family, item) has none.
bool PanelButtonRect(ItemFamily family, int item, Rect& rect);

}  // namespace sx::render
