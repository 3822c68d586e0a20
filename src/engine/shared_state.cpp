/*
 * Keeps the model of the disk in memory: lays it out blank, copies sector bytes between the
 * transfer buffer and the memory copy, and answers from the sector map what a transfer covers.
 * LayOutDisk sizes the memory copy from `geometry`, so the geometry must be set before it runs;
 * Reset and AdoptGeometry both go through it. SectorHeld ties the copying to the counting:
 * HoldTransferData sets it once a sector's bytes are stored, and the counts of sectors still to
 * read go by it.
 */
#include "engine/shared_state.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "disk/disk_format.h"
#include "engine/entry_reach.h"

namespace sx::engine {

// Index 0 is panel row 4, so preset 1 sets rows 4, 7, 8 and 10, and preset 2 sets rows 4, 5, 6, 9
// and 10.
const std::array<bool, 7> kScanPreset1 = {true, false, false, true, true, false, true};
const std::array<bool, 7> kScanPreset2 = {true, true, true, false, false, true, true};

SharedState::SharedState() {
  Reset();
}

void SharedState::AdoptGeometry(const Geometry& diskGeometry) {
  // The same geometry leaves the map and the held sectors as they are; going on would throw away
  // everything read so far.
  if (diskGeometry == geometry) return;
  geometry = diskGeometry;
  LayOutDisk();
  // These sector numbers were counted in the old geometry and would name other places on the new
  // one.
  StartSector = CurrentSector = EndSector = 0;
}

void DiskModel::LayOutDisk() {
  const std::optional<disk::DiskFormat> format = disk::FormatOfGeometry(geometry);
  // A geometry that matches no known format gets the standard layout, so DiskLayout still has a
  // value to work with.
  DiskLayout = format ? disk::FactsOf(*format).standardLayout : disk::kStandardLayout;
  FatChanged = false;
  SectorArea.fill(SectorAreaCode::kFree);
  SectorFat.fill(0);
  SectorTest.fill(SectorTestCode::kNotTested);
  SectorHeld.fill(false);
  // No sector has number 0; the fills above covered that slot too, so it goes back to the zero
  // value.
  SectorArea[0] = {};
  SectorTest[0] = {};
  // This may move the bytes in memory, so a span taken from MemoryImage earlier must not be used
  // after a layout.
  MemoryImageBytes.assign(static_cast<std::size_t>(geometry.Bytes()), 0);
  SectorBuffer.fill(0);
}

void SharedState::Reset() {
  ActiveOperation = Mode::kNone;
  SectorsPerRead = 1;

  // Index 0 is unused, so the third `false` is row 2: rows 3, 4 and 8 start set here.
  ScanOptions = {false, false, false, true, true, false, false, false, true, false, false};
  ScanUserOptions = ScanOptions;
  FormatOptions = {false, true, false, true, true, false, false};
  RecoverOptions = {false, true, false, false, true, true};
  EditOptions = {false, false, false, true, false, false, false, false, false, false};

  RetryCounter = 200;
  RetryLimit = 0;
  SavedFileName = "SCTRX.SAV";
  VolumeLabel = disk::kNoVolumeLabel;
  EditTrack = EditHead = EditSector = 0;

  EditBusy = OperationDone = TransferShrunk = false;
  UserTransferStep = 0;
  StartTick = 0;
  StartSector = CurrentSector = EndSector = 0;

  // Reset leaves `geometry` alone, so the blank disk has the size of the one adopted last.
  LayOutDisk();
}

std::span<std::uint8_t> DiskModel::MemoryImage(int sector) {
  if (!geometry.HoldsSector(sector)) throw std::out_of_range("MemoryImage sector");
  return {MemoryImageBytes.data() + geometry.OffsetOfSector(sector),
          static_cast<std::size_t>(geometry.sectorBytes)};
}

std::span<const std::uint8_t> DiskModel::MemoryImage(int sector) const {
  if (!geometry.HoldsSector(sector)) throw std::out_of_range("MemoryImage sector");
  return {MemoryImageBytes.data() + geometry.OffsetOfSector(sector),
          static_cast<std::size_t>(geometry.sectorBytes)};
}

int TransferLength(const Geometry& geometry, int sectorsPerRead) {
  // With 18 sectors a side, steps 1 to 4 give 18, 9, 3 and 1: a higher step is a smaller transfer.
  switch (sectorsPerRead) {
    case 1:
      return geometry.sectorsPerSide;
    case 2:
      return geometry.sectorsPerSide / 2;
    case 3:
      return 3;
    case 4:
      return 1;
    default:
      return 0;
  }
}

int SectorsPerTransfer(const SharedState& s) {
  return TransferLength(s.geometry, s.SectorsPerRead);
}

// The sectors first..last of one side that a transfer starting at `sector` covers, clipped to
// the side so a summary never reads outside the map.
static void TransferSpan(const SharedState& s, int sector, int& first, int& last) {
  first = sector;
  last = sector + SectorsPerTransfer(s) - 1;
  // Sector 0 stands for the whole side, whatever the transfer size.
  if (sector == 0) {
    first = 1;
    last = s.geometry.sectorsPerSide;
  }
  first = std::max(first, 1);
  // With 18 sectors a side and whole-side transfers, sector 10 would reach 27; it is cut to
  // 10..18.
  last = std::min(last, s.geometry.sectorsPerSide);
}

SectorAreaCode HighestAreaCode(const SharedState& s, int track, int head, int sector) {
  int first, last;
  TransferSpan(s, sector, first, last);
  // The comparison goes by the numeric order of the codes, so renumbering them changes which one a
  // summary shows.
  SectorAreaCode highest{};
  for (int i = first; i <= last; ++i)
    highest = std::max(highest, s.SectorArea[s.geometry.SectorNumberAt(track, head, i)]);
  return highest;
}

SectorTestCode HighestTestState(const SharedState& s, int track, int head) {
  SectorTestCode highest{};
  for (int i = 1; i <= s.geometry.sectorsPerSide; ++i)
    highest = std::max(highest, s.SectorTest[s.geometry.SectorNumberAt(track, head, i)]);
  return highest;
}

bool TransferAllMarkedBad(const SharedState& s, int track, int head, int sector, bool enabled) {
  if (!enabled) return false;
  int first, last;
  TransferSpan(s, sector, first, last);
  // An empty span has to answer false here, as the loop would find nothing against it and call it
  // all bad.
  if (first > last) return false;
  for (int i = first; i <= last; ++i)
    if (s.SectorArea[s.geometry.SectorNumberAt(track, head, i)] != SectorAreaCode::kMarkedBad)
      return false;
  return true;
}

bool TransferHoldsNoData(const SharedState& s, int track, int head, int sector, bool enabled) {
  if (!enabled) return false;
  int first, last;
  TransferSpan(s, sector, first, last);
  for (int i = first; i <= last; ++i) {
    const SectorAreaCode a = s.SectorArea[s.geometry.SectorNumberAt(track, head, i)];
    // Free and bad sectors may be mixed here, whereas a single free sector makes
    // TransferAllMarkedBad false.
    if (a != SectorAreaCode::kFree && a != SectorAreaCode::kMarkedBad) return false;
  }
  return true;
}

bool TransferAllHeld(const SharedState& s, int track, int head, int sector, int count) {
  for (int i = 0; i < count; ++i)
    if (!s.SectorHeld[s.geometry.SectorNumberAt(track, head, sector + i)]) return false;
  return true;
}

void HoldTransferData(SharedState& s, int track, int head, int sector, int count) {
  for (int i = 1; i <= count; ++i) {
    int n = s.geometry.SectorNumberAt(track, head, sector + i - 1);
    // The first copy stored stays: a later transfer over a held sector does not replace its bytes.
    if (s.SectorHeld[n]) continue;
    // The buffer is packed from the transfer's first sector: with 512-byte sectors the third one
    // starts at byte 1024.
    std::memcpy(s.MemoryImage(n).data(), s.SectorBuffer.data() + (i - 1) * s.geometry.sectorBytes,
                s.geometry.sectorBytes);
    s.SectorHeld[n] = true;
  }
}

// SectorHeld is not looked at, so a sector not held yields what its place has, such as zeros since
// the layout or bytes from SubstituteFatCopy.
void FetchHeldData(SharedState& s, int track, int head, int sector, int count) {
  for (int i = 1; i <= count; ++i) {
    int n = s.geometry.SectorNumberAt(track, head, sector + i - 1);
    std::memcpy(s.SectorBuffer.data() + (i - 1) * s.geometry.sectorBytes, s.MemoryImage(n).data(),
                s.geometry.sectorBytes);
  }
}

int FatTwinSector(const SharedState& s, int n) {
  if (!s.DiskLayout || s.DiskLayout->fatCount != 2) return 0;
  const disk::Layout& l = *s.DiskLayout;
  const int first = l.FirstFatSector(0), second = l.FirstFatSector(1);
  // In the standard layout the copies start at 2 and 11, nine sectors each: 5 gives 14, 14 gives
  // 5, and 20 is already the root directory.
  if (n >= first && n < second) return n + l.sectorsPerFat;
  if (n >= second && n < l.FirstRootSector()) return n - l.sectorsPerFat;
  return 0;
}

int SubstituteFatCopy(SharedState& s, int n) {
  const int twin = FatTwinSector(s, n);
  if (twin == 0 || !s.SectorHeld[twin]) return 1;
  // SectorHeld[n] stays false, so n still counts as unread and a later good read can replace these
  // bytes.
  std::memcpy(s.MemoryImage(n).data(), s.MemoryImage(twin).data(), s.geometry.sectorBytes);
  return 0;
}

int CountSectorsNotHeld(const SharedState& s) {
  int count = 0;
  for (int n = 1; n <= s.geometry.Sectors(); ++n)
    if (!s.SectorHeld[n]) ++count;
  return count;
}

bool SaveJumps(const SharedState& s, bool fatUnreadable) {
  return s.RecoverOptions[recover_row::kJumpBad] && !fatUnreadable;
}

int CountSectorsLeftToRead(const SharedState& s, bool jump) {
  // SectorsPerRead must be 1..4 here, as the sector loop below advances by this count.
  const int count = SectorsPerTransfer(s);
  // A save reads what an entry reaches even where the FAT calls it free.
  const PerSector<bool> reached = jump ? SectorsEntriesReach(s, true) : PerSector<bool>{};
  int left = 0;
  for (int track = 0; track < s.geometry.tracks; ++track)
    for (int head = 0; head < s.geometry.heads; ++head)
      for (int sector = 1; sector <= s.geometry.sectorsPerSide; sector += count) {
        // Both tests answer false without `jump`, so then no transfer is passed over.
        if ((TransferHoldsNoData(s, track, head, sector, jump) ||
             TransferAllMarkedBad(s, track, head, sector, jump)) &&
            !AnyReached(s.geometry, reached, track, head, sector, count))
          continue;
        // Single sectors are counted, not transfers: nine sectors with four held add five.
        for (int i = 0; i < count; ++i)
          if (!s.SectorHeld[s.geometry.SectorNumberAt(track, head, sector + i)]) ++left;
      }
  return left;
}

}  // namespace sx::engine
