#pragma once
// Colour property values as the controls store and persist them: &H00BBGGRR& values, or a
// system colour named by its index when the high bit is set (&H8000000C& is colour 12).
#include <cstdint>

#include "render/color.h"

namespace sx::controls {

using OleColor = std::uint32_t;

constexpr OleColor kSystemColorFlag = 0x80000000u;
constexpr OleColor SystemColor(int index) {
  return kSystemColorFlag | static_cast<OleColor>(index);
}

// The system colours the controls' defaults name.
namespace system_color {
constexpr int kAppWorkspace = 12;
constexpr int kButtonText = 18;
}  // namespace system_color

// The RGB colour a property value stands for. System colours take the standard desktop
// scheme's values; an unknown system index answers black.
Color ResolveColor(OleColor value);

}  // namespace sx::controls
