#pragma once
// The sector map's colours, said once: the cells draw them, the legend and the icon take them
// from here, and the tests and the guide's swatches are held to these tables.
#include <optional>

#include "disk/sector_map.h"
#include "render/color.h"

namespace sx::render {

// An area's inner-square colour and its legend label, in the legend's order (top to bottom).
struct AreaLegendRow {
  disk::SectorAreaCode code;
  Color colour;
  const char* label;
};
inline constexpr AreaLegendRow kAreaLegend[] = {
    {disk::SectorAreaCode::kBoot, Rgb(252, 250, 4), "BOOT"},
    {disk::SectorAreaCode::kFat1, Rgb(4, 166, 252), "FAT 1"},
    {disk::SectorAreaCode::kFat2, Rgb(4, 166, 4), "FAT 2"},
    {disk::SectorAreaCode::kRoot, Rgb(164, 166, 164), "ROOT"},
    {disk::SectorAreaCode::kUsed, Rgb(4, 2, 4), "USED"},
    {disk::SectorAreaCode::kFree, Rgb(4, 54, 52), "FREE"},
    {disk::SectorAreaCode::kMarkedBad, Rgb(252, 2, 84), "BAD"},
};
// The inner square of a code outside the table.
inline constexpr Color kUnknownAreaColor = Rgb(255, 255, 255);

// A test state's (or drawn-only cell code's) outline colour, in code order.
struct TestLegendRow {
  disk::SectorTestCode code;
  Color colour;
};
inline constexpr TestLegendRow kTestLegend[] = {
    {disk::SectorTestCode::kNotTested, Rgb(4, 2, 4)},
    {disk::SectorTestCode::kGood, Rgb(84, 86, 84)},
    {disk::SectorTestCode::kFailed, Rgb(252, 250, 252)},
    {disk::SectorTestCode::kReading, Rgb(0, 150, 150)},
    {disk::SectorTestCode::kWriting, Rgb(150, 0, 0)},
    {disk::SectorTestCode::kVerifying, Rgb(150, 150, 0)},
    {disk::SectorTestCode::kEditCursor, Rgb(94, 128, 142)},
};

// Colour of the inner square for an area code; kUnknownAreaColor for codes outside the table.
constexpr Color AreaColor(disk::SectorAreaCode code) {
  for (const AreaLegendRow& row : kAreaLegend)
    if (row.code == code) return row.colour;
  return kUnknownAreaColor;
}
// Colour of the outline for a test state or cell code; none outside the table (the surface's
// drawing colour then stays as it was).
constexpr std::optional<Color> TestColor(disk::SectorTestCode code) {
  for (const TestLegendRow& row : kTestLegend)
    if (row.code == code) return row.colour;
  return std::nullopt;
}

}  // namespace sx::render
