/*
 * Converts between the packed 12-bit table and a map with one value per sector, and moves that
 * table between disk and map. On loading, a read leaves the table at the start of io.buffer, and
 * ClassifyFromFatImage then fills SectorFat and derives SectorArea from it. On saving, PackFat
 * rebuilds the table from SectorFat and WriteFatCopies sends it to each copy. Transfers share
 * io.buffer, so a call that reads or writes the disk destroys what the buffer held before.
 * state.DiskLayout decides where everything lies, and without one no FAT is written.
 */
#include "disk/fat.h"

#include <algorithm>

#include "disk/bios.h"
#include "disk/disk_io.h"
#include "disk/sector_io.h"

namespace sx::disk {

namespace {

constexpr int kEntryMask = 0x0FFF;

// Two entries share three bytes. With bytes 3..5 holding 34 C2 AB, cluster 2 starts at j = 3 and
// gives 0xC234 & 0xFFF = 0x234; cluster 3 starts at j = 4 and gives 0xC | 0xAB0 = 0xABC.
int EntryAt(std::span<const std::uint8_t, kFatBytes> b, int cluster) {
  const int j = 3 * cluster / 2;  // j + 1 <= 4320 < 4608 for every FAT12 cluster of this disk
  return cluster % 2 == 0 ? (b[j] | b[j + 1] << 8) & kEntryMask : (b[j] >> 4) | b[j + 1] << 4;
}

// The inverse of EntryAt. The middle byte of a pair belongs to both neighbours, so only this
// entry's half of it is replaced and the entries can be written in any order. The mask comes
// first, since a higher bit would spill into the neighbour's half.
void PutEntry(FatImage& image, int cluster, int entry) {
  const int j = 3 * cluster / 2;
  entry &= kEntryMask;
  if (cluster % 2 == 0) {
    image[j] = static_cast<std::uint8_t>(entry & 0xFF);
    image[j + 1] = static_cast<std::uint8_t>((image[j + 1] & 0xF0) | entry >> 8);
  } else {
    image[j] = static_cast<std::uint8_t>((image[j] & 0x0F) | (entry & 0x0F) << 4);
    image[j + 1] = static_cast<std::uint8_t>(entry >> 4);
  }
}

// Sectors first..first+count-1 moved in one transfer per track side, through the start of
// SectorBuffer; `bytes` holds them in order. The first failing status, or 0; a failed write
// does not stop the later ones unless it ends writing (EndsWriting), a failed read does.
Status ReadRun(DiskIo& io, int first, int count, std::span<std::uint8_t> bytes) {
  auto& buffer = io.buffer;
  const Geometry& g = io.geometry;
  for (int done = 0; done < count;) {
    const DiskPosition at = g.PositionOfSector(first + done);
    // A transfer ends with the track side. With 18 sectors a side, sectors 11..19 go as a run of
    // 18 - 11 + 1 = 8 and then a run of 1.
    const int run = std::min(count - done, g.sectorsPerSide - at.sector + 1);
    const Status result = SectorIo(io, Op::kRead, at, run);
    if (result != Status::kOk) return result;
    // Each transfer lands at the start of the buffer, so a run is copied out before the next one
    // overwrites it. After a failure, `bytes` holds only the runs that came before.
    std::copy_n(buffer.begin(), run * g.sectorBytes, bytes.begin() + done * g.sectorBytes);
    done += run;
  }
  return Status::kOk;
}

Status WriteRun(DiskIo& io, int first, int count, std::span<const std::uint8_t> bytes) {
  auto& buffer = io.buffer;
  Status failure = Status::kOk;
  const Geometry& g = io.geometry;
  for (int done = 0; done < count;) {
    const DiskPosition at = g.PositionOfSector(first + done);
    const int run = std::min(count - done, g.sectorsPerSide - at.sector + 1);
    std::copy_n(bytes.begin() + done * g.sectorBytes, run * g.sectorBytes, buffer.begin());
    const Status result = SectorIo(io, Op::kWrite, at, run);
    // Another disk may be in the drive now, or the disk refuses writes: nothing more is written.
    if (EndsWriting(result)) return result;
    if (failure == Status::kOk) failure = result;
    done += run;
  }
  return failure;
}

}  // namespace

// Expects a value already cut to 12 bits. The reserved values 0xFF0..0xFF6 count as bad just like
// 0xFF7, and end-of-chain marks count as used.
SectorAreaCode AreaFromEntry(int entry) {
  if (entry == kFreeEntry) return SectorAreaCode::kFree;
  if (IsBadEntry(entry)) return SectorAreaCode::kMarkedBad;
  return SectorAreaCode::kUsed;
}

// The limits are tested in rising order, so each test relies on the earlier ones having failed.
// Sector numbers start at 1; 0 and the data sectors give no code.
std::optional<SectorAreaCode> SystemAreaCode(const Layout& l, int n) {
  if (n < 1 || n >= l.FirstDataSector()) return std::nullopt;
  if (n < l.FirstFatSector(0)) return SectorAreaCode::kBoot;
  // With a single copy, everything up to the root directory is the first FAT. With more than two,
  // the copies after the second report kFat2 as well.
  if (n < l.FirstFatSector(1) || (l.fatCount == 1 && n < l.FirstRootSector()))
    return SectorAreaCode::kFat1;
  if (n < l.FirstRootSector()) return SectorAreaCode::kFat2;
  return SectorAreaCode::kRoot;
}

std::optional<SectorAreaCode> SystemAreaCode(int n) {
  return SystemAreaCode(kStandardLayout, n);
}

void UnpackFat(std::span<const std::uint8_t, kFatBytes> b, const Layout& l, PerSector<int>& fat) {
  for (int n = 1; n <= l.diskSectors; ++n) {
    // 0 means that the sector belongs to no cluster: it is a system sector or lies after the last
    // whole cluster.
    const int cluster = l.ClusterOfSector(n);
    if (cluster != 0)
      fat[n] = EntryAt(b, cluster);
    else if (n < l.FirstDataSector())
      fat[n] = ToDigit(*SystemAreaCode(l, n));
    else
      fat[n] = kAllDataEntry;  // after the last whole cluster
  }
}

void UnpackFat(std::span<const std::uint8_t, kFatBytes> b, PerSector<int>& fat) {
  UnpackFat(b, kStandardLayout, fat);
}

// Only the first sector of a cluster is looked at, so a change to an entry has to reach that
// sector to be saved. Cluster 2 starts at byte 3, which leaves bytes 0..2 free for the media byte
// and FF FF.
FatImage PackFat(const Layout& l, const PerSector<int>& fat) {
  FatImage image{};
  for (int cluster = 2; cluster <= l.LastCluster(); ++cluster)
    PutEntry(image, cluster, fat[l.FirstSectorOfCluster(cluster)]);
  image[0] = static_cast<std::uint8_t>(l.media);
  image[1] = image[2] = 0xFF;
  return image;
}

FatImage PackFat(const PerSector<int>& fat) {
  return PackFat(kStandardLayout, fat);
}

void MapAllData(SectorMap& state) {
  // Dropping the layout is what keeps WriteFatCopies from writing to this disk and makes
  // DiskFatDiffersOnlyByMarks answer false.
  state.DiskLayout.reset();
  for (int n = 1; n <= state.geometry.Sectors(); ++n) {
    state.SectorArea[n] = SectorAreaCode::kUsed;
    state.SectorFat[n] = kAllDataEntry;
    state.SectorTest[n] = SectorTestCode::kNotTested;
  }
}

bool ReadFirstFatCopy(DiskIo& io, const Layout& l) {
  // Gathered apart from the buffer, because a table that crosses a track side takes several
  // transfers and each overwrites the buffer's start. Bytes after the sectors in use stay 0.
  FatImage table{};
  if (ReadRun(io, l.FirstFatSector(0), l.FatSectorsInUse(), table) != Status::kOk) return false;
  std::copy(table.begin(), table.end(), io.buffer.begin());
  return true;
}

bool ReadFatFromEitherCopy(DiskIo& io, const Layout& l, std::vector<int>* fromCopy) {
  const bool twin = l.fatCount == 2;
  bool complete = true;
  FatImage table{};
  if (fromCopy) fromCopy->assign(std::size_t(l.FatSectorsInUse()), -1);
  for (int i = 0; i < l.FatSectorsInUse(); ++i) {
    const DiskPosition first = io.geometry.PositionOfSector(l.FirstFatSector(0) + i);
    int copy = 0;
    if (SectorIo(io, Op::kRead, first, 1) != Status::kOk) {
      const DiskPosition second = io.geometry.PositionOfSector(l.FirstFatSector(1) + i);
      copy = 1;
      // With a single copy, !twin ends the test before a second read is tried. A sector that
      // neither copy gives makes the result false, but the loop goes on to collect the rest.
      if (!twin || SectorIo(io, Op::kRead, second, 1) != Status::kOk) {
        complete = false;
        copy = -1;
      }
    }
    if (fromCopy) (*fromCopy)[std::size_t(i)] = copy;
    std::copy_n(io.buffer.begin(), io.geometry.sectorBytes,
                table.begin() + i * io.geometry.sectorBytes);
  }
  std::copy(table.begin(), table.end(), io.buffer.begin());
  return complete;
}

FatCopy ReadFatCopyFromDisk(DiskIo& io, const Layout& l, int copy) {
  FatCopy fat;
  fat.bytes.assign(std::size_t(l.FatBytes()), 0);
  fat.known.assign(std::size_t(l.sectorsPerFat), false);
  const int first = l.FirstFatSector(copy);
  const Geometry& g = io.geometry;
  // The run is cut at the track side here too, so ReadRun makes it in one transfer. When that
  // fails, its sectors are read one at a time, and a single unreadable sector costs only itself.
  // Sectors not read, and those past the ones in use, keep known false and zero bytes.
  for (int done = 0; done < l.FatSectorsInUse();) {
    const DiskPosition at = g.PositionOfSector(first + done);
    const int run = std::min(l.FatSectorsInUse() - done, g.sectorsPerSide - at.sector + 1);
    std::span<std::uint8_t> bytes(fat.bytes.data() + done * g.sectorBytes,
                                  std::size_t(run) * g.sectorBytes);
    if (ReadRun(io, first + done, run, bytes) == Status::kOk) {
      std::fill_n(fat.known.begin() + done, run, true);
    } else {
      for (int i = done; i < done + run; ++i)
        fat.known[std::size_t(i)] =
            ReadRun(io, first + i, 1,
                    std::span<std::uint8_t>(fat.bytes.data() + i * g.sectorBytes,
                                            std::size_t(g.sectorBytes))) == Status::kOk;
    }
    done += run;
  }
  return fat;
}

void ClassifyFromFatImage(std::span<const std::uint8_t, kFatBytes> image, const Layout& l,
                          SectorMap& state) {
  // Comes before the loop, which derives the area of each data sector from its new entry.
  UnpackFat(image, l, state.SectorFat);
  for (int n = 1; n <= l.diskSectors; ++n) {
    state.SectorArea[n] = SystemAreaCode(l, n).value_or(AreaFromEntry(state.SectorFat[n]));
    state.SectorTest[n] = SectorTestCode::kNotTested;
  }
}

void ResetSectorMap(SectorMap& state) {
  // Set along with the codes, since SystemAreaCode(n) below answers for the standard layout and
  // ClassifySector checks a digit against the map's own layout.
  state.DiskLayout = kStandardLayout;
  for (int n = 1; n <= state.geometry.Sectors(); ++n) {
    const std::optional<SectorAreaCode> code = SystemAreaCode(n);
    state.SectorArea[n] = code.value_or(SectorAreaCode::kFree);
    state.SectorFat[n] = code ? ToDigit(*code) : 0;
    state.SectorTest[n] = SectorTestCode::kNotTested;
  }
}

bool DiskFatDiffersOnlyByMarks(DiskIo& io, const SectorMap& state) {
  if (!state.DiskLayout) return false;
  const Layout& l = *state.DiskLayout;
  FatImage table{};
  if (ReadRun(io, l.FirstFatSector(0), l.FatSectorsInUse(), table) != Status::kOk) return false;
  PerSector<int> onDisk{};
  UnpackFat(table, l, onDisk);
  const auto& inMap = state.SectorFat;
  // Starts at the data area, as the system sectors hold area digits that do not come from the
  // table.
  for (int n = l.FirstDataSector(); n <= l.diskSectors; ++n) {
    const int disk = onDisk[n];
    const int map = inMap[n] & kEntryMask;
    // A mark may have been added or removed since the map was read: disk 0 with map 0xFF7 passes,
    // and so does the reverse. Disk 0xFF7 with map 0x005 fails, because that cluster is in a
    // chain.
    const bool marked = disk == 0 && AreaFromEntry(map) == SectorAreaCode::kMarkedBad;
    const bool unmarked = map == 0 && AreaFromEntry(disk) == SectorAreaCode::kMarkedBad;
    if (disk != map && !marked && !unmarked) return false;
  }
  return true;
}

// Stricter than DiskFatDiffersOnlyByMarks: a bad mark on one side alone is a difference here.
bool DiskFatEquals(DiskIo& io, const Layout& l, const PerSector<int>& fat) {
  FatImage table{};
  if (ReadRun(io, l.FirstFatSector(0), l.FatSectorsInUse(), table) != Status::kOk) return false;
  PerSector<int> onDisk{};
  UnpackFat(table, l, onDisk);
  for (int n = l.FirstDataSector(); n <= l.diskSectors; ++n)
    if (onDisk[n] != (fat[n] & kEntryMask)) return false;
  return true;
}

void ClearDataArea(SectorMap& state, bool keepBad) {
  state.DiskLayout = kStandardLayout;
  for (int n = 1; n <= state.geometry.Sectors(); ++n) {
    if (const std::optional<SectorAreaCode> code = SystemAreaCode(n)) {
      state.SectorArea[n] = *code;
      state.SectorFat[n] = ToDigit(*code);
    } else if (state.SectorArea[n] != SectorAreaCode::kMarkedBad || !keepBad) {
      state.SectorArea[n] = SectorAreaCode::kFree;
      state.SectorFat[n] = 0;
    }
  }
}

// In the standard layout, value 5 in sector 2 is the first FAT's digit and gives kFat1; value 5 in
// sector 40 is a link to cluster 5 and gives kUsed.
SectorAreaCode ClassifySector(const SectorMap& state, int track, int head, int sector) {
  const int n = state.geometry.SectorNumberAt(track, head, sector);
  const int v = state.SectorFat[n];
  // A system code counts only in its own place; elsewhere it is a link to that cluster.
  const auto isSystemDigit = [v](SectorAreaCode code) { return v == ToDigit(code); };
  if (isSystemDigit(SectorAreaCode::kBoot) || isSystemDigit(SectorAreaCode::kFat2) ||
      isSystemDigit(SectorAreaCode::kFat1) || isSystemDigit(SectorAreaCode::kRoot)) {
    const std::optional<SectorAreaCode> code =
        state.DiskLayout ? SystemAreaCode(*state.DiskLayout, n) : std::nullopt;
    return code && isSystemDigit(*code) ? *code : SectorAreaCode::kUsed;
  }
  return AreaFromEntry(v);
}

void BuildFatImage(const SectorMap& state, std::span<std::uint8_t> buffer) {
  // Without a layout the table is packed as for the standard one. The buffer must have room for
  // kFatBytes.
  const FatImage image = PackFat(state.DiskLayout.value_or(kStandardLayout), state.SectorFat);
  std::copy(image.begin(), image.end(), buffer.begin());
}

bool WriteFatCopies(DiskIo& io, const SectorMap& state, bool alsoLastFat2Sector) {
  if (!state.DiskLayout) return true;  // no FAT of ours goes onto such a disk
  const Layout& l = *state.DiskLayout;
  const FatImage image = PackFat(l, state.SectorFat);
  std::copy(image.begin(), image.end(), io.buffer.begin());
  bool ok = true;
  for (int copy = 0; copy < l.fatCount; ++copy) {
    const int first = l.FirstFatSector(copy);
    int count = l.FatSectorsInUse();
    if (!alsoLastFat2Sector)
      count = std::min(count, std::max(0, io.geometry.sectorsPerSide - first + 1));
    const Status result = WriteRun(io, first, count, image);
    if (EndsWriting(result)) return false;
    // One failed copy makes the result false, yet the next copy is still tried.
    ok = result == Status::kOk && ok;
  }
  return ok;
}

SpaceCounts CountSpace(const SectorMap& state) {
  SpaceCounts c;
  int free = 0;
  for (int n = 1; n <= state.geometry.Sectors(); ++n) {
    const SectorAreaCode a = state.SectorArea[n];
    if (a == SectorAreaCode::kMarkedBad) ++c.markedBad;
    if (a == SectorAreaCode::kFree || a == SectorAreaCode::kUsed) ++c.dataSectors;
    if (a == SectorAreaCode::kFree) ++free;
  }
  // Bad sectors stay in the divisor, so an empty disk with bad sectors shows less than 100. The
  // division rounds down: 1000 free of 2847 gives 35.
  const int dataArea = state.DiskLayout
                           ? state.DiskLayout->ClusterCount() * state.DiskLayout->sectorsPerCluster
                           : state.geometry.Sectors();
  c.freeBytes = state.geometry.sectorBytes * free;
  c.freePercent = std::min(free * 100 / dataArea, 100);
  return c;
}

}  // namespace sx::disk
