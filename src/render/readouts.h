#pragma once
// The engine's read-outs at their panel places: seven-segment numbers (position, counters) and
// hh:mm:ss times in the digit text style (the four clocks). Nothing is drawn in the views
// without the panel.
#include "render/surface.h"
#include "render/views.h"

namespace sx::resources {
class Skin;
}

namespace sx::render {

// A seven-segment number with `digits` digits at panel (x, y) of the view.
void DrawPanelNumber(Surface& target, View view, int x, int y, long long value, int digits);
// hh:mm:ss of `seconds` in text style 3 at panel (x, y) of the view.
void DrawPanelHms(Surface& target, const resources::Skin& skin, View view, int x, int y,
                  long long seconds);

}  // namespace sx::render
