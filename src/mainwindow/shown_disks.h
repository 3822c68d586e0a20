#pragma once
// The disks the window shows: the geometries its sector map is drawn for. A disk of any other
// geometry is refused with the reason and the terminal commands that handle it.
#include <optional>
#include <string>

#include "disk/geometry.h"

namespace sx::mainwindow {

// Whether the window shows a disk of this geometry.
bool WindowShows(const disk::Geometry& geometry);
// Why the window refuses a disk of this geometry: "This disk has 21 sectors a side; the window
// shows 9 and 18.\r\nUse the terminal commands (sectorix save, scan, files)."; nothing for a disk
// it shows.
std::optional<std::string> WindowRefusal(const disk::Geometry& geometry);

}  // namespace sx::mainwindow
