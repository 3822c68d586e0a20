#pragma once
// The hint line over the sector map in FULL VIEW: the cell under the pointer named by its
// track, head and sector and what holds it ("T12 H0 S05 README.TXT", "T00 H0 S02 FAT 1"), in
// place of the map's general text. Everything it names is already known to the program; the
// drive is never asked.
#include <optional>
#include <string>
#include <string_view>

#include "disk/layout.h"
#include "engine/sector_names.h"
#include "engine/shared_state.h"
#include "render/geometry.h"
#include "render/view_state.h"

namespace sx::mainwindow {

// The sector whose cell holds a client point in FULL VIEW: each cell owns its 7 × 7 pitch
// square from the outline's top-left corner. Nothing in the other views or off the cells.
std::optional<disk::DiskPosition> MapCellAt(Point client, render::View view);

// "Tnn Hn Snn HOLDER" in the characters the hint line draws: upper case, anything outside
// codes 32..90 shown as the drawer shows it ("-"), one per character, cut to the line's 40
// characters.
std::string SectorHintText(disk::DiskPosition position, std::string_view holder);

// The centred hint line for a client point: the cell's text while the pointer rests on a cell
// in FULL VIEW with the main window active, nothing otherwise (the region's own hint applies).
std::optional<std::string> SectorHintLineAt(Point client, const render::WindowState& state,
                                            bool mapFatKnown, engine::SectorNames& names);

}  // namespace sx::mainwindow
