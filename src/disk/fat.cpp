#include "disk/fat.h"

#include <algorithm>

#include "app/program.h"
#include "disk/bios.h"
#include "disk/sector_io.h"

namespace sx::disk {

namespace {

using engine::PerSector;

constexpr const char* kErrorTitle = "Error";
constexpr const char* kFatErrorPrompt =
    "Errors found in FAT area.\r\nTry to read good sectors in FAT2 ?";
constexpr const char* kFatWriteError = "Can't write disk File Allocation Table";

constexpr int kEntryMask = 0x0FFF;
constexpr int kFirstBadEntry = 0xFF0;
constexpr int kLastBadEntry = 0xFF7;

int EntryAt(std::span<const std::uint8_t, kFatBytes> b, int cluster) {
  const int j = 3 * cluster / 2;  // j + 1 <= 4320 < 4608 for every FAT12 cluster of this disk
  return cluster % 2 == 0 ? (b[j] | b[j + 1] << 8) & kEntryMask : (b[j] >> 4) | b[j + 1] << 4;
}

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
// does not stop the later ones, a failed read does.
int ReadRun(Program& program, int first, int count, std::span<std::uint8_t> bytes) {
  auto& buffer = program.state.SectorBuffer;
  for (int done = 0; done < count;) {
    const DiskPosition at = PositionOfSector(first + done);
    const int run = std::min(count - done, kSectorsPerSide - at.sector + 1);
    const int result = SectorIo(program, bios::kRead, 0, run, at.track, at.head, at.sector);
    if (result != status::kOk) return result;
    std::copy_n(buffer.begin(), run * kSectorBytes, bytes.begin() + done * kSectorBytes);
    done += run;
  }
  return status::kOk;
}

int WriteRun(Program& program, int first, int count, std::span<const std::uint8_t> bytes) {
  auto& buffer = program.state.SectorBuffer;
  int failure = status::kOk;
  for (int done = 0; done < count;) {
    const DiskPosition at = PositionOfSector(first + done);
    const int run = std::min(count - done, kSectorsPerSide - at.sector + 1);
    std::copy_n(bytes.begin() + done * kSectorBytes, run * kSectorBytes, buffer.begin());
    const int result = SectorIo(program, bios::kWrite, 0, run, at.track, at.head, at.sector);
    if (failure == status::kOk) failure = result;
    done += run;
  }
  return failure;
}

}  // namespace

void TakeLayoutFromBootCheck(Program& program) {
  using BootCheck = engine::EngineState::BootCheck;
  auto& engine = program.engine;
  auto& state = program.state;
  switch (engine.LastBootCheck) {
    case BootCheck::kNone:
      return;
    case BootCheck::kRead:
      state.DiskLayout = ReadLayout(engine.BootSectorRead);
      break;
    case BootCheck::kUnreadable:
      state.DiskLayout.reset();
      break;
    case BootCheck::kChanged:
      if (SectorIo(program, bios::kRead, 0, 1, 0, 0, 1) == status::kOk)
        state.DiskLayout = ReadLayout(std::span(state.SectorBuffer).first(kSectorBytes));
      else
        state.DiskLayout.reset();
      break;
  }
  engine.LastBootCheck = BootCheck::kNone;
}

int AreaFromEntry(int entry) {
  if (entry == 0) return engine::area::kFree;
  if (entry >= kFirstBadEntry && entry <= kLastBadEntry) return engine::area::kBad;
  return engine::area::kUsed;
}

int SystemAreaCode(const Layout& l, int n) {
  if (n < 1 || n >= l.FirstDataSector()) return 0;
  if (n < l.FirstFatSector(0)) return engine::area::kBoot;
  if (n < l.FirstFatSector(1) || (l.fatCount == 1 && n < l.FirstRootSector()))
    return engine::area::kFat1;
  if (n < l.FirstRootSector()) return engine::area::kFat2;
  return engine::area::kRoot;
}

int SystemAreaCode(int n) {
  return SystemAreaCode(kStandardLayout, n);
}

void UnpackFat(std::span<const std::uint8_t, kFatBytes> b, const Layout& l, PerSector<int>& fat) {
  for (int n = 1; n <= engine::kSectorCount; ++n) {
    const int cluster = l.ClusterOfSector(n);
    if (cluster != 0)
      fat[n] = EntryAt(b, cluster);
    else if (n < l.FirstDataSector())
      fat[n] = SystemAreaCode(l, n);
    else
      fat[n] = kAllDataEntry;  // after the last whole cluster
  }
}

void UnpackFat(std::span<const std::uint8_t, kFatBytes> b, PerSector<int>& fat) {
  UnpackFat(b, kStandardLayout, fat);
}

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

void MapAllData(engine::SharedState& state) {
  state.DiskLayout.reset();
  for (int n = 1; n <= engine::kSectorCount; ++n) {
    state.SectorArea[n] = engine::area::kUsed;
    state.SectorFat[n] = kAllDataEntry;
    state.SectorTest[n] = engine::test::kNotTested;
  }
}

bool ReadFatSectors(Program& program) {
  if (!program.state.DiskLayout) return false;
  auto& buffer = program.state.SectorBuffer;
  const Layout& l = *program.state.DiskLayout;
  const int inUse = l.FatSectorsInUse();
  FatImage table{};
  if (ReadRun(program, l.FirstFatSector(0), inUse, table) == status::kOk) {
    std::copy(table.begin(), table.end(), buffer.begin());
    return true;
  }
  // With two copies the second may stand in for the sectors of the first that fail.
  const bool twin = l.fatCount == 2;
  if (twin) {
    const auto answer =
        program.platform.MessageBox(kFatErrorPrompt, kErrorTitle, platform::MessageIcon::Warning,
                                    platform::MessageButtons::YesNo);
    if (answer != platform::MessageResult::Yes) return false;
  }
  bool complete = true;
  for (int i = 0; i < inUse; ++i) {
    const DiskPosition first = PositionOfSector(l.FirstFatSector(0) + i);
    if (SectorIo(program, bios::kRead, 0, 1, first.track, first.head, first.sector) !=
        status::kOk) {
      const DiskPosition second = PositionOfSector(l.FirstFatSector(1) + i);
      if (!twin || SectorIo(program, bios::kRead, 0, 1, second.track, second.head, second.sector) !=
                       status::kOk)
        complete = false;
    }
    std::copy_n(buffer.begin(), kSectorBytes, table.begin() + i * kSectorBytes);
  }
  std::copy(table.begin(), table.end(), buffer.begin());
  return complete;
}

bool LoadFatAndClassify(Program& program) {
  auto& state = program.state;
  program.engine.ChangeSinceFatLoad = false;
  OpenDevice(program);
  TakeLayoutFromBootCheck(program);
  if (!state.DiskLayout) {
    MapAllData(state);
    CloseDevice(program);
    program.engine.FatUnreadable = false;
    return true;
  }
  const Layout& l = *state.DiskLayout;
  const bool complete = ReadFatSectors(program);
  UnpackFat(std::span<const std::uint8_t, kFatBytes>(state.SectorBuffer.data(), kFatBytes), l,
            state.SectorFat);
  for (int n = 1; n <= engine::kSectorCount; ++n) {
    state.SectorArea[n] =
        n < l.FirstDataSector() ? state.SectorFat[n] : AreaFromEntry(state.SectorFat[n]);
    state.SectorTest[n] = engine::test::kNotTested;
  }
  CloseDevice(program);
  program.engine.FatUnreadable = !complete;
  return complete;
}

void ResetSectorMap(engine::SharedState& state) {
  state.DiskLayout = kStandardLayout;
  for (int n = 1; n <= engine::kSectorCount; ++n) {
    const int code = SystemAreaCode(n);
    state.SectorArea[n] = code ? code : engine::area::kFree;
    state.SectorFat[n] = code;
    state.SectorTest[n] = engine::test::kNotTested;
  }
}

void ResetSectorMap(Program& program) {
  ResetSectorMap(program.state);
  program.engine.FatUnreadable = false;
  program.engine.ChangeSinceFatLoad = false;
}

bool DiskFatDiffersOnlyByMarks(Program& program) {
  if (!program.state.DiskLayout) return false;
  const Layout& l = *program.state.DiskLayout;
  FatImage table{};
  if (ReadRun(program, l.FirstFatSector(0), l.FatSectorsInUse(), table) != status::kOk)
    return false;
  engine::PerSector<int> onDisk{};
  UnpackFat(table, l, onDisk);
  const auto& inMap = program.state.SectorFat;
  for (int n = l.FirstDataSector(); n <= engine::kSectorCount; ++n) {
    const int disk = onDisk[n];
    const int map = inMap[n] & kEntryMask;
    const bool marked = disk == 0 && AreaFromEntry(map) == engine::area::kBad;
    const bool unmarked = map == 0 && AreaFromEntry(disk) == engine::area::kBad;
    if (disk != map && !marked && !unmarked) return false;
  }
  return true;
}

void ClearDataArea(engine::SharedState& state, bool keepBad) {
  state.DiskLayout = kStandardLayout;
  for (int n = 1; n <= engine::kSectorCount; ++n) {
    if (const int code = SystemAreaCode(n)) {
      state.SectorArea[n] = state.SectorFat[n] = code;
    } else if (state.SectorArea[n] != engine::area::kBad || !keepBad) {
      state.SectorArea[n] = engine::area::kFree;
      state.SectorFat[n] = 0;
    }
  }
}

int ClassifySector(const engine::SharedState& state, int track, int head, int sector) {
  const int n = engine::SectorNumber(track, head, sector);
  const int v = state.SectorFat[n];
  // A system code counts only in its own place; elsewhere it is a link to that cluster.
  if (v == engine::area::kBoot || v == engine::area::kFat2 || v == engine::area::kFat1 ||
      v == engine::area::kRoot) {
    const int code = state.DiskLayout ? SystemAreaCode(*state.DiskLayout, n) : 0;
    return code == v ? v : engine::area::kUsed;
  }
  return AreaFromEntry(v);
}

void BuildFatImage(engine::SharedState& state) {
  const FatImage image = PackFat(state.DiskLayout.value_or(kStandardLayout), state.SectorFat);
  std::copy(image.begin(), image.end(), state.SectorBuffer.begin());
}

bool WriteFatCopies(Program& program, bool alsoLastFat2Sector) {
  if (!program.state.DiskLayout) return true;  // no FAT of ours goes onto such a disk
  const Layout& l = *program.state.DiskLayout;
  const FatImage image = PackFat(l, program.state.SectorFat);
  std::copy(image.begin(), image.end(), program.state.SectorBuffer.begin());
  bool ok = true;
  for (int copy = 0; copy < l.fatCount; ++copy) {
    const int first = l.FirstFatSector(copy);
    int count = l.FatSectorsInUse();
    if (!alsoLastFat2Sector) count = std::min(count, std::max(0, kSectorsPerSide - first + 1));
    ok = WriteRun(program, first, count, image) == status::kOk && ok;
  }
  return ok;
}

void ShowFatWriteError(Program& program) {
  program.platform.MessageBox(kFatWriteError, kErrorTitle, platform::MessageIcon::Warning,
                              platform::MessageButtons::Ok);
}

bool WriteFat(Program& program, bool alsoLastFat2Sector) {
  const bool ok = WriteFatCopies(program, alsoLastFat2Sector);
  if (!ok) ShowFatWriteError(program);
  return ok;
}

SpaceCounts CountSpace(const engine::SharedState& state) {
  SpaceCounts c;
  int free = 0;
  for (int n = 1; n <= engine::kSectorCount; ++n) {
    const int a = state.SectorArea[n];
    if (a == engine::area::kBad) ++c.bad;
    if (a == engine::area::kFree || a == engine::area::kUsed) ++c.dataSectors;
    if (a == engine::area::kFree) ++free;
  }
  const int dataArea = state.DiskLayout
                           ? state.DiskLayout->ClusterCount() * state.DiskLayout->sectorsPerCluster
                           : engine::kSectorCount;
  c.freeBytes = kSectorBytes * free;
  c.freePercent = std::min(free * 100 / dataArea, 100);
  return c;
}

}  // namespace sx::disk
