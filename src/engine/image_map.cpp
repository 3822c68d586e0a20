/*
 * Combines an image's map file with the number of sectors the image holds into one state per
 * sector, which a load then tests for gaps in the file system before writing.
 */
#include "engine/image_map.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/shared_state.h"

namespace sx::engine {

const char* const kImageLacksFileSystemText =
    "The saved image lacks sectors of the disk's file system.\r\nWrite it to the disk anyway?";

std::string ImageMapPath(const std::string& imagePath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(imagePath, ec))) {
    // Follows a chain of links to its end; when the target does not exist, ec is set and the map
    // path falls back to the link's own name.
    const fs::path target = fs::canonical(imagePath, ec);
    if (!ec) return disk::MapFilePath(target.string());
  }
  return disk::MapFilePath(imagePath);
}

disk::MapFileContents ReadImageMap(const std::string& imagePath, int sectorsInFile,
                                   const disk::Geometry& geometry) {
  disk::MapFileContents map = disk::ReadMapFile(ImageMapPath(imagePath), geometry);
  if (map.result == disk::MapRead::kMissing)
    map.states = disk::AllSectors(disk::SectorState::kRead, geometry);
  else if (map.result == disk::MapRead::kInvalid)
    map.states = disk::AllSectors(disk::SectorState::kNotRead, geometry);
  // Runs last so that it overrides a map claiming too much: with 2000 sectors in the file, 2001
  // onward become kNotRead. A negative count clears from sector 1.
  for (int n = std::max(sectorsInFile, 0) + 1; n <= geometry.Sectors(); ++n)
    map.states[n] = disk::SectorState::kNotRead;
  return map;
}

bool LacksFileSystem(const disk::SectorStates& states, int lastSystemSector) {
  // The second bound keeps the index within the states when lastSystemSector exceeds them.
  for (int n = kBootSector; n <= lastSystemSector && n <= states.Sectors(); ++n)
    if (states[n] != disk::SectorState::kRead) return true;
  return false;
}

std::string NoMapFileText(const std::string& imagePath) {
  return imagePath + " has no map file: every sector counts as read";
}

}  // namespace sx::engine
