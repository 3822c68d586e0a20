/*
 * Names the area or directory entry a sector belongs to, testing the areas in disk order so that
 * each test needs only an upper bound.
 */
#include "disk/sector_holder.h"

namespace sx::disk {

SectorHolder HolderOf(const DirectoryWalk& walk, const std::vector<int>& owners, int sector) {
  using Kind = SectorHolder::Kind;
  const Layout& layout = walk.layout;
  if (sector < 1 || sector > layout.diskSectors) return {};
  if (sector == 1) return {Kind::kBootSector};
  if (sector < layout.FirstFatSector(0)) return {Kind::kReserved};
  // In the standard layout sector 19 gives (19 - 2) / 9 = 1, the second copy.
  if (sector < layout.FirstRootSector())
    return {Kind::kFat, (sector - layout.FirstFatSector(0)) / layout.sectorsPerFat};
  if (sector < layout.FirstDataSector()) return {Kind::kRootDirectory};
  // A sector past the end of owners counts as having no owner.
  const int owner = std::size_t(sector - 1) < owners.size() ? owners[sector - 1] : -1;
  if (owner > 0) return {Kind::kEntry, 0, owner};
  return {};
}

}  // namespace sx::disk
