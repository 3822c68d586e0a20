// The pointers of the skin: a pointing hand over the two links of the bar (help and the maker's
// name) and a two-way arrow over the slider's cursors. Drawn from character maps: '#' outline,
// '.' body, ' ' see-through.
#include <array>
#include <string_view>

#include "platform/platform.h"
#include "resources/pictures.h"
#include "resources/skin_palette.h"

namespace sx::resources {

namespace {

constexpr Color kPointerOutline = Rgb(0x04, 0x02, 0x04);
constexpr Color kPointerBody = Rgb(0xE8, 0xF4, 0xF0);

template <std::size_t Rows>
Surface FromMap(const std::array<std::string_view, Rows>& rows) {
  Surface s(static_cast<int>(rows[0].size()), static_cast<int>(Rows),
            platform::kPointerTransparent);
  for (std::size_t y = 0; y < Rows; ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == '#') s.SetPixel(static_cast<int>(x), static_cast<int>(y), kPointerOutline);
      if (rows[y][x] == '.') s.SetPixel(static_cast<int>(x), static_cast<int>(y), kPointerBody);
    }
  return s;
}

}  // namespace

Surface MakeLinkPointer() {
  static constexpr std::array<std::string_view, 20> kHand = {
      "     ##         ", "    #..#        ", "    #..#        ", "    #..#        ",
      "    #..###      ", "    #..#..###   ", "    #..#..#..## ", "    #..#..#..#.#",
      " ## #........#.#", "#..##..........#", "#...#..........#", " #.............#",
      "  #............#", "  #...........# ", "   #..........# ", "   #.........#  ",
      "    #........#  ", "    #........#  ", "    ##########  ", "                "};
  return FromMap(kHand);
}

Surface MakeTrackPointer() {
  static constexpr std::array<std::string_view, 9> kArrows = {
      "    #       #    ", "   ##       ##   ", "  #.#########.#  ",
      " #.............# ", "#...............#", " #.............# ",
      "  #.#########.#  ", "   ##       ##   ", "    #       #    "};
  return FromMap(kArrows);
}

}  // namespace sx::resources
