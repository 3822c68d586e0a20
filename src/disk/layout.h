#pragma once
// The drive's geometry and the FAT12 layout of a 1.44 MB disk. The geometry is always the drive's
// own (80 tracks, 2 heads, 18 sectors of 512 bytes); the layout is read from the parameter block
// of the boot sector and validated. Sector numbers here are the map's: 1..2880, track by track,
// head 0 before head 1. Pure values, no I/O.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sx::disk {

// 3.5-inch 1.44 MB geometry.
constexpr int kTracks = 80;
constexpr int kHeads = 2;
constexpr int kSectorsPerSide = 18;
constexpr int kSectorBytes = 512;
constexpr int kSectorsPerCylinder = kHeads * kSectorsPerSide;                   // 36
constexpr int kDiskSectors = kTracks * kSectorsPerCylinder;                     // 2880
constexpr std::int64_t kDiskBytes = std::int64_t{kDiskSectors} * kSectorBytes;  // 1,474,560

struct DiskPosition {
  int track = 0;   // 0..79
  int head = 0;    // 0..1
  int sector = 1;  // 1..18
  bool operator==(const DiskPosition&) const = default;
};

// The block index (0-based, the volume's and SCSI's numbering) of a position, in 64 bits so that
// any request's numbers can be checked against the disk without overflow.
constexpr std::int64_t BlockIndexAt(std::int64_t track, std::int64_t head, std::int64_t sector) {
  return track * kSectorsPerCylinder + head * kSectorsPerSide + sector - 1;
}
// Sector number 1..2880 of a position on the disk, and back.
constexpr int SectorNumberAt(int track, int head, int sector) {
  return track * kSectorsPerCylinder + head * kSectorsPerSide + sector;
}
constexpr DiskPosition PositionOfSector(int sectorNumber) {
  const int index = sectorNumber - 1;
  return {index / kSectorsPerCylinder, index / kSectorsPerSide % kHeads,
          index % kSectorsPerSide + 1};
}

// A FAT12 layout that fits the disk. Areas in order: reserved sectors (the boot sector first),
// the FAT copies, the root directory, the data area of clusters 2..LastCluster().
struct Layout {
  int sectorsPerCluster = 1;
  int reservedSectors = 1;
  int fatCount = 2;
  int sectorsPerFat = 9;
  int rootEntries = 224;
  int media = 0xF0;  // the media descriptor, also the low byte of FAT entry 0

  bool operator==(const Layout&) const = default;

  // First sector number of FAT copy `copy` (0-based, < fatCount).
  constexpr int FirstFatSector(int copy) const {
    return reservedSectors + copy * sectorsPerFat + 1;
  }
  constexpr int FirstRootSector() const { return FirstFatSector(fatCount); }
  constexpr int RootSectors() const { return rootEntries * 32 / kSectorBytes; }
  constexpr int FirstDataSector() const { return FirstRootSector() + RootSectors(); }
  // Whole clusters in the data area; sectors after the last one belong to no cluster.
  constexpr int ClusterCount() const {
    return (kDiskSectors - FirstDataSector() + 1) / sectorsPerCluster;
  }
  constexpr int LastCluster() const { return ClusterCount() + 1; }
  // First sector of cluster 2..LastCluster().
  constexpr int FirstSectorOfCluster(int cluster) const {
    return FirstDataSector() + (cluster - 2) * sectorsPerCluster;
  }
  // The cluster a sector belongs to; 0 for a sector outside every cluster.
  constexpr int ClusterOfSector(int sectorNumber) const {
    if (sectorNumber < FirstDataSector() || sectorNumber > kDiskSectors) return 0;
    const int cluster = (sectorNumber - FirstDataSector()) / sectorsPerCluster + 2;
    return cluster <= LastCluster() ? cluster : 0;
  }
  // Bytes of one FAT copy.
  constexpr int FatBytes() const { return sectorsPerFat * kSectorBytes; }
  // Sectors at the start of a FAT copy that hold entries 0..LastCluster() (at most 9).
  constexpr int FatSectorsInUse() const {
    const int entryBytes = (3 * (LastCluster() + 1) + 1) / 2;
    return (entryBytes + kSectorBytes - 1) / kSectorBytes;
  }
};

// The layout of the program's own format: boot sector, two FATs of 9 sectors, 224 root entries
// (14 sectors), one sector a cluster, media F0; clusters 2..2848 are sectors 34..2880.
constexpr Layout kStandardLayout{};

// The layout the boot sector's parameter block declares, when it is a FAT12 layout of this disk:
// 512 bytes a sector, 2880 sectors, sectors a cluster a power of two, at least one reserved
// sector, one or two FATs that hold an entry for every cluster, root entries a multiple of 16,
// a FAT12 cluster count, every area inside the disk, no other file system named. Nothing
// otherwise, and then `why` (when given) gets the first rule the block breaks, in words:
// "sectors per cluster is 0", "root directory of 0 entries".
std::optional<Layout> ReadLayout(std::span<const std::uint8_t> bootSector,
                                 std::string* why = nullptr);

// The reason a disk has no layout when its boot sector could not be read.
inline constexpr const char* kBootSectorUnreadable = "unreadable";
// ... and when an image file ends before it.
inline constexpr const char* kBootSectorNotInImage = "not in the image file";

// What a notice of a disk without a FAT12 layout adds after its own text: "(boot sector:
// sectors per cluster is 0)".
std::string NoLayoutNote(const std::string& why);

}  // namespace sx::disk
