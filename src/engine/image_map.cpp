/*
 * Finds and reads the map file that belongs to an image, and treats missing knowledge as sectors
 * not read.
 */
#include "engine/image_map.h"

#include <filesystem>
#include <system_error>

#include "engine/shared_state.h"

namespace sx::engine {

const char* const kImageLacksFileSystemText =
    "The saved image lacks sectors of the disk's file system.\r\nWrite it to the disk anyway?";

std::string ImageMapPath(const std::string& imagePath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status looks at the link itself; status would follow it and never report a symlink.
  if (fs::is_symlink(fs::symlink_status(imagePath, ec))) {
    const fs::path target = fs::canonical(imagePath, ec);
    // A link whose target does not resolve falls back to the map path beside the link.
    if (!ec) return disk::MapFilePath(target.string());
  }
  return disk::MapFilePath(imagePath);
}

disk::MapFileContents ReadImageMap(const std::string& imagePath) {
  disk::MapFileContents map = disk::ReadMapFile(ImageMapPath(imagePath));
  // Only the states are replaced; the result still tells the caller why the map was not used.
  if (map.result != disk::MapRead::kRead)
    map.states = disk::AllSectors(disk::SectorState::kNotRead);
  return map;
}

bool ImageLacksFileSystem(const std::string& imagePath, int lastSystemSector) {
  const disk::MapFileContents map = ReadImageMap(imagePath);
  // States are indexed from 0, so sector n is at n - 1.
  for (int n = kBootSector; n <= lastSystemSector && n <= kSectorCount; ++n)
    if (map.states[static_cast<std::size_t>(n - 1)] != disk::SectorState::kRead) return true;
  return false;
}

}  // namespace sx::engine
