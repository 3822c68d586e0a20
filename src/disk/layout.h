#pragma once
// The FAT12 layout of a disk. The geometry is always the drive's own (disk/geometry.h); the
// layout is read from the parameter block of the boot sector and validated against it. Sector
// numbers here are the map's: 1..Sectors(), track by track, head 0 before head 1. Pure values,
// no I/O.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "disk/geometry.h"

namespace sx::disk {

// A FAT12 layout that fits the disk. Areas in order: reserved sectors (the boot sector first),
// the FAT copies, the root directory, the data area of clusters 2..LastCluster().
struct Layout {
  int sectorsPerCluster = 1;
  int reservedSectors = 1;
  int fatCount = 2;
  int sectorsPerFat = 9;
  int rootEntries = 224;
  int media = 0xF0;  // the media descriptor, also the low byte of FAT entry 0
  // The disk the layout lies on: its sectors and their size, as the geometry has them.
  int diskSectors = kGeometry1440.Sectors();
  int sectorBytes = kGeometry1440.sectorBytes;

  bool operator==(const Layout&) const = default;

  // First sector number of FAT copy `copy` (0-based, < fatCount).
  constexpr int FirstFatSector(int copy) const {
    return reservedSectors + copy * sectorsPerFat + 1;
  }
  constexpr int FirstRootSector() const { return FirstFatSector(fatCount); }
  constexpr int RootSectors() const { return rootEntries * 32 / sectorBytes; }
  constexpr int FirstDataSector() const { return FirstRootSector() + RootSectors(); }
  // Whole clusters in the data area; sectors after the last one belong to no cluster.
  constexpr int ClusterCount() const {
    return (diskSectors - FirstDataSector() + 1) / sectorsPerCluster;
  }
  constexpr int LastCluster() const { return ClusterCount() + 1; }
  // First sector of cluster 2..LastCluster().
  constexpr int FirstSectorOfCluster(int cluster) const {
    return FirstDataSector() + (cluster - 2) * sectorsPerCluster;
  }
  // The cluster a sector belongs to; 0 for a sector outside every cluster.
  constexpr int ClusterOfSector(int sectorNumber) const {
    if (sectorNumber < FirstDataSector() || sectorNumber > diskSectors) return 0;
    const int cluster = (sectorNumber - FirstDataSector()) / sectorsPerCluster + 2;
    return cluster <= LastCluster() ? cluster : 0;
  }
  // Bytes of one FAT copy.
  constexpr int FatBytes() const { return sectorsPerFat * sectorBytes; }
  // Sectors at the start of a FAT copy that hold entries 0..LastCluster() (at most 9).
  constexpr int FatSectorsInUse() const {
    const int entryBytes = (3 * (LastCluster() + 1) + 1) / 2;
    return (entryBytes + sectorBytes - 1) / sectorBytes;
  }
};

// The layout of the program's own format of the 1.44 MB disk: boot sector, two FATs of 9
// sectors, 224 root entries (14 sectors), one sector a cluster, media F0; clusters 2..2848 are
// sectors 34..2880.
constexpr Layout kStandardLayout{};

// The layout the boot sector's parameter block declares, when it is a FAT12 layout of a disk of
// this geometry: its bytes a sector, its sector count, sectors a cluster a power of two, at least
// one reserved sector, one or two FATs that hold an entry for every cluster, root entries a
// multiple of 16, a FAT12 cluster count, every area inside the disk, no other file system named.
// Nothing otherwise, and then `why` (when given) gets the first rule the block breaks, in words:
// "sectors per cluster is 0", "root directory of 0 entries".
std::optional<Layout> ReadLayout(std::span<const std::uint8_t> bootSector, const Geometry& geometry,
                                 std::string* why = nullptr);

// The reason a disk has no layout when its boot sector could not be read.
inline constexpr const char* kBootSectorUnreadable = "unreadable";
// ... and when an image file ends before it.
inline constexpr const char* kBootSectorNotInImage = "not in the image file";

// What a notice of a disk without a FAT12 layout adds after its own text: "(boot sector:
// sectors per cluster is 0)".
std::string NoLayoutNote(const std::string& why);

}  // namespace sx::disk
