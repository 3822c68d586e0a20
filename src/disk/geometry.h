#pragma once
// The disk's geometry as a value: tracks, heads, sectors a track side and bytes a sector, and
// what follows from them — the disk's sector count and size, a side's bytes, and the one
// conversion between a position (track, head, sector) and a sector number. Sector numbers are
// the map's: 1..Sectors(), track by track, head 0 before head 1; block indexes (the volume's
// and SCSI's numbering) are 0-based. The disk context carries the geometry of the disk in the
// drive; this file is the only place that spells out a geometry's numbers.
#include <cstdint>

namespace sx::disk {

// A place on the disk: track 0.., head 0.., sector 1..sectorsPerSide of the side.
struct DiskPosition {
  int track = 0;
  int head = 0;
  int sector = 1;
  bool operator==(const DiskPosition&) const = default;
};

struct Geometry {
  int tracks = 0;
  int heads = 0;
  int sectorsPerSide = 0;
  int sectorBytes = 0;

  bool operator==(const Geometry&) const = default;

  // Sectors under both heads of one track.
  constexpr int SectorsPerTrack() const { return heads * sectorsPerSide; }
  constexpr int Sectors() const { return tracks * SectorsPerTrack(); }
  constexpr std::int64_t Bytes() const { return std::int64_t{Sectors()} * sectorBytes; }
  constexpr int SideBytes() const { return sectorsPerSide * sectorBytes; }
  // The byte offset of sector number n on the disk (or in a raw image).
  constexpr std::int64_t OffsetOfSector(int n) const { return std::int64_t{n - 1} * sectorBytes; }
  constexpr bool HoldsSector(int n) const { return n >= 1 && n <= Sectors(); }

  // Sector number of a position, and back.
  constexpr int SectorNumberAt(int track, int head, int sector) const {
    return track * SectorsPerTrack() + head * sectorsPerSide + sector;
  }
  constexpr int SectorNumberAt(DiskPosition p) const {
    return SectorNumberAt(p.track, p.head, p.sector);
  }
  constexpr DiskPosition PositionOfSector(int n) const {
    const int index = n - 1;
    return {index / SectorsPerTrack(), index / sectorsPerSide % heads, index % sectorsPerSide + 1};
  }
  // The block index of a position, in 64 bits so that any request's numbers can be checked
  // against the disk without overflow.
  constexpr std::int64_t BlockIndexAt(std::int64_t track, std::int64_t head,
                                      std::int64_t sector) const {
    return track * SectorsPerTrack() + head * sectorsPerSide + sector - 1;
  }
};

// The 3.5-inch high-density disk: 80 tracks, 2 heads, 18 sectors of 512 bytes (1,474,560
// bytes, 2880 sectors).
constexpr Geometry kGeometry1440{80, 2, 18, 512};

// The disk every image file and map file the program reads or writes holds: the 1.44 MB one.
inline constexpr const Geometry& kImageGeometry = kGeometry1440;

// Bounds for storage sized before the disk is known: no 3.5-inch disk has more sectors on a
// side, sectors on the disk or bytes a sector than these (the 2.88 MB disk's).
constexpr int kMaxSectorsPerSide = 36;
constexpr int kMaxDiskSectors = 80 * 2 * kMaxSectorsPerSide;
constexpr int kMaxSectorBytes = 512;

// A boot sector, whatever the disk: one sector of the largest size.
constexpr int kBootSectorBytes = kMaxSectorBytes;

}  // namespace sx::disk
