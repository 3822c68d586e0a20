#include "mainwindow/shown_disks.h"

#include "render/views.h"

namespace sx::mainwindow {

bool WindowShows(const disk::Geometry& geometry) {
  return geometry == render::map_cell::kDrawnGeometry;
}

std::optional<std::string> WindowRefusal(const disk::Geometry& geometry) {
  if (WindowShows(geometry)) return std::nullopt;
  return "This disk has " + std::to_string(geometry.sectorsPerSide) +
         " sectors a side; the window shows 9 and 18.\r\n"
         "Use the terminal commands (sectorix save, scan, files).";
}

}  // namespace sx::mainwindow
