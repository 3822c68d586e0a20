#pragma once
// One whole picture of the main window for the current view: the empty map, the bar with its
// buttons, and in the views with the panel the selected mode's picture and option panel, the
// selector, the tabs and the clock hands. The sector-map cells and the slider's cursors are drawn
// over it by their own drawers.
#include <array>

#include "engine/shared_state.h"
#include "render/surface.h"
#include "render/view_state.h"

namespace sx::resources {
class Skin;
}

namespace sx::render {

// What the window shows beyond the shared state: the small buttons' highlights, the GO
// frame and the clock's time.
struct WindowLooks {
  int goFrame = 5;  // closed
  bool closeLit = false;
  bool diskLit = false;
  std::array<bool, 4> viewLit{};
  int clockSeconds = -1;       // time of day of the clock hands; -1 draws none
  bool fatUnreadable = false;  // the map's FAT could not be read (RECOVER's sectors left)
};

// Draws into `target`, which the caller has sized to ClientSize(state.CurrentView). Returns the
// ClockShown value the picture leaves (clockSeconds when hands were drawn, else -1).
int DrawWholeWindow(Surface& target, const WindowState& state, const resources::Skin& skin,
                    const WindowLooks& looks = {});

}  // namespace sx::render
