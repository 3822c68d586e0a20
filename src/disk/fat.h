#pragma once
// The FAT12 file system of the disk mapped onto the sector map and back, in the layout the map
// follows (SharedState::DiskLayout): reading the FAT (with the second copy as fallback),
// classifying every sector, packing and writing every copy, the map of an empty disk (the
// standard layout), the clearing rule and the space counts. A disk without a FAT12 file system
// the program knows is mapped as all data in use, and no FAT is ever written onto it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disk/disk_io.h"
#include "disk/fat_copies.h"
#include "disk/fat_entry.h"
#include "disk/layout.h"
#include "disk/sector_map.h"

namespace sx::disk {

// The FAT image holds the sectors of a FAT copy in use (at most 9); the standard layout's
// entries end at byte 4273.
constexpr int kFatBytes = 4608;      // 9 sectors
constexpr int kFatPackedEnd = 4274;  // bytes 4274..4607 of the standard image are always 0
constexpr int kFatSectors = 9;
// The entry every sector of a disk without a known FAT12 carries in the map: in use.
constexpr int kAllDataEntry = kEndOfChain;

using FatImage = std::array<std::uint8_t, kFatBytes>;

// Area code of a data sector from its 12-bit entry: 0 free (3), 4080..4087 bad (7), else used (4).
SectorAreaCode AreaFromEntry(int entry);
// Area code of a system sector of the layout: 1 for the reserved sectors (the boot sector
// first), 5 for the first FAT copy, 2 for the second, 6 for the root directory; none for any
// other sector. Without a layout argument, the standard layout's (sectors 1..33). A system
// sector's SectorFat holds the digit of its code.
std::optional<SectorAreaCode> SystemAreaCode(const Layout& layout, int sectorNumber);
std::optional<SectorAreaCode> SystemAreaCode(int sectorNumber);

// Unpacks the entries of clusters 2..LastCluster() from a FAT image into `fat`: every sector of
// a cluster gets the cluster's entry (only the low 12 bits, so every value is 0..4095), the
// system sectors their area codes, the sectors after the last whole cluster kAllDataEntry.
// Never reads outside the image, whatever the entries hold. Without a layout, the standard's.
void UnpackFat(std::span<const std::uint8_t, kFatBytes> image, const Layout& layout,
               PerSector<int>& fat);
void UnpackFat(std::span<const std::uint8_t, kFatBytes> image, PerSector<int>& fat);
// Packs the entry of each cluster (SectorFat of its first sector) into a FAT image starting
// with the media descriptor and FF FF; the rest of the image is 0.
FatImage PackFat(const Layout& layout, const PerSector<int>& fat);
FatImage PackFat(const PerSector<int>& fat);

// The map of a disk without a FAT12 file system the program knows: no layout, every sector in
// use (4, kAllDataEntry), every SectorTest 1.
void MapAllData(SectorMap& state);

// The first FAT copy of the layout (its sectors in use) into buffer bytes 0..4607: true when
// they were read. The device must be open.
bool ReadFirstFatCopy(DiskIo& io, const Layout& layout);
// The FAT sector by sector, each from the first copy that gives it (the second only with two
// copies) into buffer bytes 0..4607: true when every sector was read. With `fromCopy`, the copy
// each sector in use came from (-1: none). The device must be open.
bool ReadFatFromEitherCopy(DiskIo& io, const Layout& layout, std::vector<int>* fromCopy = nullptr);
// FAT copy `copy` of the layout read from the disk: its sectors in use in one transfer per track
// side, sector by sector where such a transfer fails. Uses the buffer. The device must be open.
FatCopy ReadFatCopyFromDisk(DiskIo& io, const Layout& layout, int copy);
// Fills SectorFat and SectorArea for every sector of the disk from a FAT image of the layout and
// sets every SectorTest to 1. No I/O.
void ClassifyFromFatImage(std::span<const std::uint8_t, kFatBytes> image, const Layout& layout,
                          SectorMap& state);

// The map of an empty formatted disk in the standard layout.
void ResetSectorMap(SectorMap& state);

// Reads the first FAT of the disk in the drive (into SectorBuffer): true when its entries differ
// from the map's only where a sector was marked bad or good, so the map was read from this disk
// (or from one with the same files). False when it differs or cannot be read. The device must
// be open.
bool DiskFatDiffersOnlyByMarks(DiskIo& io, const SectorMap& state);
// Reads the first FAT copy of the layout from the disk in the drive (into SectorBuffer): true
// when the entries of its data sectors are those of `fat`, so the disk still holds the FAT `fat`
// was loaded from. False when they differ or cannot be read. The device must be open.
bool DiskFatEquals(DiskIo& io, const Layout& layout, const PerSector<int>& fat);

// The map takes the standard layout the formats lay down: its system sectors get their codes,
// every other sector becomes free (3, 0) unless bad (7) and keepBad.
void ClearDataArea(SectorMap& state, bool keepBad);

// The area of one sector derived from its SectorFat value.
SectorAreaCode ClassifySector(const SectorMap& state, int track, int head, int sector);

// BuildFatImage: PackFat of SectorFat into buffer bytes 0..4607.
void BuildFatImage(const SectorMap& state, std::span<std::uint8_t> buffer);

// Writes every FAT copy of the map's layout (the sectors in use); with alsoLastFat2Sector false
// no sector past track 0 head 0 (the standard second FAT's ninth). Nothing without a layout.
// A failed write does not stop the remaining ones, except a disk change (6), after which the
// disk in the drive may be another one, and a write-protected disk (3), which refuses them all:
// nothing more is written (EndsWriting). True when every write succeeded. The
// device must be open.
bool WriteFatCopies(DiskIo& io, const SectorMap& state, bool alsoLastFat2Sector);

struct SpaceCounts {
  int markedBad = 0;    // sectors with area 7: marked bad in the FAT
  int dataSectors = 0;  // sectors with area 3 or 4
  int freeBytes = 0;    // the bytes of the sectors with area 3
  int freePercent = 0;  // sectors with area 3 x 100 / the layout's data sectors, at most 100
};
SpaceCounts CountSpace(const SectorMap& state);

}  // namespace sx::disk
