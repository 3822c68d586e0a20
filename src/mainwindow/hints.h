#pragma once
// The hint line: a strip of 40 tall letters in the control panel that names what lies under the
// pointer. The hint timer classifies the pointer (HoverRegionAt) twice a second and hands the
// region code here; the line shows the region's text centred, or blanks, and stays still while
// the About box is open and in the views without the panel.
#include <optional>
#include <string>
#include <string_view>

#include "engine/shared_state.h"
#include "mainwindow/regions.h"
#include "render/surface.h"
#include "render/view_state.h"

namespace sx::resources {
class Skin;
}

namespace sx::mainwindow {

// Place of the hint line: panel x 187, panel row 106, 40 characters of 5 × 8 pixels.
constexpr int kHintLineLeft = 187;
constexpr int kHintLineTop = 106;
constexpr int kHintLineCharacters = 40;
constexpr int kHintCharWidth = 5;
constexpr int kHintCharHeight = 8;

// The hint text of a region; nullopt when its group has no text for the item or the group is
// outside 1..9.
std::optional<std::string_view> HintText(RegionCode code);
// The text brought to 40 characters: blanks added alternately at the end and at the start,
// beginning at the end. A text of 40 characters or more is returned unchanged.
std::string CenterHintText(std::string_view text);
// What the line must show for a region code: the centred text, forty blanks for no region, or
// nullopt when the line keeps what it shows (About box open, a view without the panel, an item
// without text).
std::optional<std::string> HintLineFor(const render::WindowState& state, RegionCode code);
// The client rectangle of the hint line in a view (empty in the views without the panel).
Rect HintLineRect(render::View view);

// Writes a text centred in the hint line (nothing in the views without the panel).
bool ShowHintLine(Surface& target, const resources::Skin& skin, render::View view,
                  std::string_view text);
// The hint timer's write: the line for the region code. True when something was drawn, so the
// caller refreshes HintLineRect.
bool ShowHint(Surface& target, const resources::Skin& skin, const render::WindowState& state,
              RegionCode code);

}  // namespace sx::mainwindow
