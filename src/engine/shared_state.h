#pragma once
// The program's one model of the diskette under test and of the user's choices: the sector map,
// the memory copy, the transfer buffer, the option sets, retry settings and edit cursor.
// Per-sector arrays are indexed 1..geometry.Sectors() by SectorNumber; option arrays from 1 by
// panel row.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/option_rows.h"

#include "disk/bios.h"
#include "disk/boot_sector.h"
#include "disk/fat_entry.h"
#include "disk/layout.h"
#include "disk/sector_map.h"

namespace sx::engine {

using disk::DiskPosition;
using disk::Geometry;
constexpr int kSectorBufferSize = 19217;

// The standard FAT12 layout, as sector numbers.
constexpr int kBootSector = 1;
constexpr int kFirstFat1 = disk::kStandardLayout.FirstFatSector(0);
constexpr int kLastFat1 = disk::kStandardLayout.FirstFatSector(1) - 1;
constexpr int kFirstFat2 = disk::kStandardLayout.FirstFatSector(1);
constexpr int kLastFat2 = disk::kStandardLayout.FirstRootSector() - 1;
constexpr int kFirstRoot = disk::kStandardLayout.FirstRootSector();
constexpr int kLastRoot = disk::kStandardLayout.FirstDataSector() - 1;
constexpr int kFirstData = disk::kStandardLayout.FirstDataSector();
static_assert(kFirstFat1 == 2 && kFirstFat2 == 11 && kFirstRoot == 20 && kFirstData == 34);

// SectorArea codes and SectorTest states: the disk layer's sector map's.
using disk::SectorAreaCode;
using disk::SectorTestCode;
using disk::Status;
using disk::ToDigit;

// The panel's modes (the window's selected mode) and the operation that runs
// (ActiveOperation, kNone while none does). The numbers are the ones the state dump prints.
enum class Mode { kNone = 0, kScan = 1, kFormat = 2, kRecover = 3, kEdit = 4 };
// The four modes, in the order of their tabs and panels.
inline constexpr std::array<Mode, 4> kModes = {Mode::kScan, Mode::kFormat, Mode::kRecover,
                                               Mode::kEdit};
constexpr int ToNumber(Mode mode) {
  return static_cast<int>(mode);
}

// FAT entry values the map uses.
constexpr int kFatBadMark = disk::kLastBadEntry;  // 0xFF7

using disk::PerSector;

template <std::size_t N>
using OptionSet = std::array<bool, N + 1>;  // index 0 unused

// The user's choices for the operations: the transfer size, the option rows, the retries, the
// saved file's name and the EDIT cursor.
struct OperationOptions {
  int SectorsPerRead = 1;

  // Options, indexed by panel row (the names in option_rows.h).
  OptionSet<10> ScanOptions{};
  OptionSet<10> ScanUserOptions{};
  OptionSet<6> FormatOptions{};
  OptionSet<5> RecoverOptions{};
  OptionSet<9> EditOptions{};

  // Retry settings and file name.
  int RetryCounter = 200;
  int RetryLimit = 0;
  std::string SavedFileName = "SCTRX.SAV";
  // The volume label a format writes (the terminal's --label; FAT's "NO NAME    " else).
  std::string VolumeLabel{disk::kNoVolumeLabel};

  // Edit cursor.
  int EditTrack = 0;
  int EditHead = 0;
  int EditSector = 0;
};

// The progress of the operation that runs: which one (STOP clears it), whether an EDIT request
// is in progress, and where the walk stands.
struct WalkProgress {
  Mode ActiveOperation = Mode::kNone;
  bool EditBusy = false;
  bool OperationDone = false;
  bool TransferShrunk = false;
  int UserTransferStep = 0;
  std::int32_t StartTick = 0;
  int StartSector = 0;
  int CurrentSector = 0;
  int EndSector = 0;
};

// The disk model: the sector map (DiskLayout, SectorArea, SectorFat, SectorTest: the disk
// layer's SectorMap), whether its FAT entries were changed, which sectors the memory copy
// holds, the memory copy, and the buffer of every transfer.
struct DiskModel : disk::SectorMap {
  bool FatChanged = false;

  // Which sectors the memory copy holds.
  PerSector<bool> SectorHeld{};

  // Memory copy of sector contents, geometry.sectorBytes per sector 1..geometry.Sectors().
  std::vector<std::uint8_t> MemoryImageBytes;
  std::span<std::uint8_t> MemoryImage(int sector);
  std::span<const std::uint8_t> MemoryImage(int sector) const;

  // The buffer of every device transfer and of the saved-image file I/O.
  std::array<std::uint8_t, kSectorBufferSize> SectorBuffer{};

  // The map, the held sectors and the memory copy of a fresh disk of `geometry`: the standard
  // layout of its format, every sector free and untested.
  void LayOutDisk();
};

// What the engine works with: the disk model, the options and the walk's progress. What the
// window shows of it (mode, view) is the window's own (render::ViewState).
struct SharedState : DiskModel, OperationOptions, WalkProgress {
  SharedState();
  // Sets every variable to its start value.
  void Reset();
  // The map and the memory copy laid out anew for a disk of this geometry when it differs; the
  // options stay.
  void AdoptGeometry(const Geometry& diskGeometry);
};

// Procedures over the shared state.
int SectorsPerTransfer(const SharedState& s);
// Sectors a transfer for SectorsPerRead 1..4: the whole side, half a side, 3, 1; else 0.
int TransferLength(const Geometry& geometry, int sectorsPerRead);
SectorAreaCode HighestAreaCode(const SharedState& s, int track, int head, int sector);
SectorTestCode HighestTestState(const SharedState& s, int track, int head);
bool TransferAllMarkedBad(const SharedState& s, int track, int head, int sector, bool enabled);
bool TransferHoldsNoData(const SharedState& s, int track, int head, int sector, bool enabled);
bool TransferAllHeld(const SharedState& s, int track, int head, int sector, int count);
void HoldTransferData(SharedState& s, int track, int head, int sector, int count);
void FetchHeldData(SharedState& s, int track, int head, int sector, int count);
// The bytes of FAT sector n's twin (held) into n's place in the memory copy; n is not held by
// it: it was not read. 0 when done, 1 when n has no twin or the twin is not held.
int SubstituteFatCopy(SharedState& s, int n);
// The sector at the same offset in the other FAT copy of the map's layout; 0 when n is not a
// FAT sector or the layout has one FAT copy (or none is known).
int FatTwinSector(const SharedState& s, int n);
int CountSectorsNotHeld(const SharedState& s);
// "SECTORS LEFT TO HAVE FULL DISK": the sectors of the whole disk a save with the current
// transfer size would still read; with jump, transfers without data or all bad are not read.
int CountSectorsLeftToRead(const SharedState& s, bool jump);
// JUMP as a save applies it: set, and the map's FAT was read. A map built from a FAT that could
// not be read may call sectors with data free, so then every transfer is read.
bool SaveJumps(const SharedState& s, bool fatUnreadable);

// Preset rows 4..10 of the SCAN panel (presets 1 and 2; preset 3 is ScanUserOptions).
extern const std::array<bool, 7> kScanPreset1;
extern const std::array<bool, 7> kScanPreset2;

}  // namespace sx::engine
