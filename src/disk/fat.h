#pragma once
// The FAT12 file system of the fixed 1.44 MB layout mapped onto the sector map and back:
// reading the FAT (with the second copy as fallback), classifying every sector, packing and
// writing both copies, the map of an empty disk, the clearing rule and the space counts.
#include <array>
#include <cstdint>
#include <span>

#include "engine/shared_state.h"

namespace sx {
class Program;
}

namespace sx::disk {

constexpr int kFatBytes = 4608;      // 9 sectors
constexpr int kFatPackedEnd = 4274;  // bytes 4274..4607 of the image are always 0
constexpr int kFatSectors = 9;
constexpr int kDataSectors = 2847;  // sectors 34..2880
constexpr int kLastCluster = 2848;

using FatImage = std::array<std::uint8_t, kFatBytes>;

// Area code of a data sector from its 12-bit entry: 0 free (3), 4080..4087 bad (7), else used (4).
int AreaFromEntry(int entry);
// Area code of sectors 1..33 (1, 5, 2, 6); 0 for any other sector.
int SystemAreaCode(int sectorNumber);

// Unpacks the entries of sectors 34..2880 from a 4608-byte FAT image into `fat` (only the low
// 12 bits, so every value is 0..4095) and gives sectors 1..33 their area codes. Never reads
// outside the image, whatever the entries hold.
void UnpackFat(std::span<const std::uint8_t, kFatBytes> image, engine::PerSector<int>& fat);
// Packs SectorFat of sectors 34..2880 into a FAT image starting F0 FF FF.
FatImage PackFat(const engine::PerSector<int>& fat);

// ReadFatSectors: the first FAT into SectorBuffer bytes 0..4607, with the FAT2 prompt on a
// failed read. The device must be open. True when every FAT sector was read from one of the
// copies; false when the fallback was refused or a sector failed in both copies.
bool ReadFatSectors(Program& program);

// Opens the device, reads the FAT, fills SectorFat and SectorArea for all 2880 sectors, sets
// every SectorTest to 1, closes the device. Returns true when the FAT was read in full; the
// result is also kept in program.engine.FatUnreadable (set when it could not be read).
bool LoadFatAndClassify(Program& program);

// The map of an empty formatted disk (and FatUnreadable cleared when called with a program).
void ResetSectorMap(engine::SharedState& state);
void ResetSectorMap(Program& program);

// Reads the first FAT of the disk in the drive (into SectorBuffer): true when its entries differ
// from the map's only where a sector was marked bad or good, so the map was read from this disk
// (or from one with the same files). False when it differs or cannot be read. The device must
// be open.
bool DiskFatDiffersOnlyByMarks(Program& program);

// Sectors 34..2880 become free (3, 0) unless bad (7) and keepBad.
void ClearDataArea(engine::SharedState& state, bool keepBad);

// The area of one sector derived from its SectorFat value.
int ClassifySector(const engine::SharedState& state, int track, int head, int sector);

// BuildFatImage: PackFat of SectorFat into SectorBuffer bytes 0..4607.
void BuildFatImage(engine::SharedState& state);

// Writes the first FAT and the second FAT (its ninth sector only with alsoLastFat2Sector).
// On any failed write shows "Can't write disk File Allocation Table" once; the remaining writes
// are still made. True when every write succeeded. The device must be open.
bool WriteFat(Program& program, bool alsoLastFat2Sector);

// The writes of WriteFat without the message; true when every write succeeded.
bool WriteFatCopies(Program& program, bool alsoLastFat2Sector);
// "Can't write disk File Allocation Table", the warning of a failed FAT write.
void ShowFatWriteError(Program& program);

struct SpaceCounts {
  int bad = 0;          // sectors with area 7
  int dataSectors = 0;  // sectors with area 3 or 4
  int freeBytes = 0;    // 512 x sectors with area 3
  int freePercent = 0;  // sectors with area 3 x 100 / 2847, at most 100
};
SpaceCounts CountSpace(const engine::SharedState& state);

}  // namespace sx::disk
