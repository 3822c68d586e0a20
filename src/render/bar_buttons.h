#pragma once
// The small buttons of the button bar in their normal or highlighted look, the GO button's
// animation frames and its caption. The bar is shown in every view, at the view's bar top.
#include "engine/shared_state.h"
#include "render/surface.h"
#include "render/view_state.h"

namespace sx::resources {
class Skin;
}

namespace sx::render {

// Close button: picture 102 when lit is 1, else 101.
void DrawCloseButton(Surface& target, const resources::Skin& skin, View view, int lit);
// Disk button: picture 113 when lit is 1, else 112.
void DrawDiskButton(Surface& target, const resources::Skin& skin, View view, int lit);
// The button of view `button` (number i): picture 104 + 2i when lit is 1, else 103 + 2i.
void DrawViewButton(Surface& target, const resources::Skin& skin, View view, View button, int lit);
// GO button frame GoFrame (5 closed .. 0 open): picture 206 − goFrame, 57 × 17.
void DrawGoFrame(Surface& target, const resources::Skin& skin, View view, int goFrame);
// The caption on the open GO button (goFrame 0 only): "STOP" in red while an operation runs,
// otherwise the selected mode's name.
void DrawGoCaption(Surface& target, const resources::Skin& skin, const WindowState& state,
                   int goFrame);

}  // namespace sx::render
