#include "controls/ole_color.h"

#include <array>
#include <utility>

namespace sx::controls {
namespace {

// The standard desktop scheme for the system colours the program can meet.
constexpr std::array<std::pair<int, Color>, 2> kSystemColors = {{
    {system_color::kAppWorkspace, Rgb(128, 128, 128)},
    {system_color::kButtonText, Rgb(0, 0, 0)},
}};

}  // namespace

Color ResolveColor(OleColor value) {
  if ((value & kSystemColorFlag) == 0) return FromBgrValue(value & 0x00FFFFFFu);
  const int index = static_cast<int>(value & ~kSystemColorFlag);
  for (const auto& [i, c] : kSystemColors)
    if (i == index) return c;
  return Rgb(0, 0, 0);
}

}  // namespace sx::controls
