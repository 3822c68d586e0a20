#include "mainwindow/shown_disks.h"

#include "disk/disk_format.h"

namespace sx::mainwindow {

// The map is drawn for the 1.44 MB disk; a 720 KB disk's sides fill its first 9 rows of cells,
// the rest showing as not on the disk.
bool WindowShows(const disk::Geometry& geometry) {
  const std::optional<disk::DiskFormat> format = disk::FormatOfGeometry(geometry);
  return format == disk::DiskFormat::k1440 || format == disk::DiskFormat::k720;
}

std::optional<std::string> WindowRefusal(const disk::Geometry& geometry) {
  if (WindowShows(geometry)) return std::nullopt;
  return "This disk has " + std::to_string(geometry.sectorsPerSide) +
         " sectors a side; the window shows 9 and 18.\r\n"
         "Use the terminal commands (sectorix save, scan, files).";
}

}  // namespace sx::mainwindow
