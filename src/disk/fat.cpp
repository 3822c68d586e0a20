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
constexpr std::uint8_t kFatHead[] = {0xF0, 0xFF, 0xFF};
constexpr int kFat2FirstRun = 8;  // sectors 11..18 of head 0; the ninth is sector 19 on head 1

// Byte offset of the pair holding the entry of data sector s (s even): 3 (s - 32) / 2.
constexpr int PairOffset(int s) {
  return 3 * (s - 32) / 2;
}

}  // namespace

int AreaFromEntry(int entry) {
  if (entry == 0) return engine::area::kFree;
  if (entry >= kFirstBadEntry && entry <= kLastBadEntry) return engine::area::kBad;
  return engine::area::kUsed;
}

int SystemAreaCode(int n) {
  if (n == engine::kBootSector) return engine::area::kBoot;
  if (n >= engine::kFirstFat1 && n <= engine::kLastFat1) return engine::area::kFat1;
  if (n >= engine::kFirstFat2 && n <= engine::kLastFat2) return engine::area::kFat2;
  if (n >= engine::kFirstRoot && n <= engine::kLastRoot) return engine::area::kRoot;
  return 0;
}

void UnpackFat(std::span<const std::uint8_t, kFatBytes> b, PerSector<int>& fat) {
  for (int s = engine::kFirstData; s <= engine::kSectorCount; s += 2) {
    const int j = PairOffset(s);  // j + 2 <= 4274 < 4608
    fat[s] = (b[j + 1] * 256 + b[j]) & kEntryMask;
    if (s < engine::kSectorCount) fat[s + 1] = b[j + 2] * 16 + b[j + 1] / 16;
  }
  for (int n = 1; n < engine::kFirstData; ++n)
    fat[n] = SystemAreaCode(n);
}

FatImage PackFat(const PerSector<int>& fat) {
  FatImage image{};
  for (int s = engine::kFirstData; s <= engine::kSectorCount; s += 2) {
    const int j = PairOffset(s);
    const int entry = fat[s] & kEntryMask;
    image[j] = static_cast<std::uint8_t>(entry & 0xFF);
    image[j + 1] = static_cast<std::uint8_t>(entry >> 8);
    if (s < engine::kSectorCount) {
      const int next = fat[s + 1] & kEntryMask;
      image[j + 1] = static_cast<std::uint8_t>(image[j + 1] + (next & 0x0F) * 16);
      image[j + 2] = static_cast<std::uint8_t>(next >> 4);
    }
  }
  std::copy(std::begin(kFatHead), std::end(kFatHead), image.begin());
  return image;
}

bool ReadFatSectors(Program& program) {
  auto& buffer = program.state.SectorBuffer;
  if (SectorIo(program, bios::kRead, 0, kFatSectors, 0, 0, engine::kFirstFat1) == status::kOk)
    return true;
  const auto answer =
      program.platform.MessageBox(kFatErrorPrompt, kErrorTitle, platform::MessageIcon::Warning,
                                  platform::MessageButtons::YesNo);
  if (answer != platform::MessageResult::Yes) return false;
  bool complete = true;
  FatImage table{};
  for (int i = 1; i <= kFatSectors; ++i) {
    if (SectorIo(program, bios::kRead, 0, 1, 0, 0, i + 1) != status::kOk) {
      const int result = i <= kFat2FirstRun ? SectorIo(program, bios::kRead, 0, 1, 0, 0, i + 10)
                                            : SectorIo(program, bios::kRead, 0, 1, 0, 1, 1);
      if (result != status::kOk) complete = false;
    }
    std::copy_n(buffer.begin(), kSectorBytes, table.begin() + (i - 1) * kSectorBytes);
  }
  std::copy(table.begin(), table.end(), buffer.begin());
  return complete;
}

bool LoadFatAndClassify(Program& program) {
  auto& state = program.state;
  program.engine.ChangeSinceFatLoad = false;
  OpenDevice(program);
  const bool complete = ReadFatSectors(program);
  UnpackFat(std::span<const std::uint8_t, kFatBytes>(state.SectorBuffer.data(), kFatBytes),
            state.SectorFat);
  for (int n = 1; n <= engine::kSectorCount; ++n) {
    state.SectorArea[n] =
        n < engine::kFirstData ? state.SectorFat[n] : AreaFromEntry(state.SectorFat[n]);
    state.SectorTest[n] = engine::test::kNotTested;
  }
  CloseDevice(program);
  program.engine.FatUnreadable = !complete;
  return complete;
}

void ResetSectorMap(engine::SharedState& state) {
  for (int n = 1; n <= engine::kSectorCount; ++n) {
    const int code = n < engine::kFirstData ? SystemAreaCode(n) : 0;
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
  if (SectorIo(program, bios::kRead, 0, kFatSectors, 0, 0, engine::kFirstFat1) != status::kOk)
    return false;
  engine::PerSector<int> onDisk{};
  UnpackFat(std::span<const std::uint8_t, kFatBytes>(program.state.SectorBuffer.data(), kFatBytes),
            onDisk);
  const auto& inMap = program.state.SectorFat;
  for (int n = engine::kFirstData; n <= engine::kSectorCount; ++n) {
    const int disk = onDisk[n];
    const int map = inMap[n] & kEntryMask;
    const bool marked = disk == 0 && AreaFromEntry(map) == engine::area::kBad;
    const bool unmarked = map == 0 && AreaFromEntry(disk) == engine::area::kBad;
    if (disk != map && !marked && !unmarked) return false;
  }
  return true;
}

void ClearDataArea(engine::SharedState& state, bool keepBad) {
  for (int n = engine::kFirstData; n <= engine::kSectorCount; ++n) {
    if (state.SectorArea[n] != engine::area::kBad || !keepBad) {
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
      v == engine::area::kRoot)
    return SystemAreaCode(n) == v ? v : engine::area::kUsed;
  return AreaFromEntry(v);
}

void BuildFatImage(engine::SharedState& state) {
  const FatImage image = PackFat(state.SectorFat);
  std::copy(image.begin(), image.end(), state.SectorBuffer.begin());
}

bool WriteFatCopies(Program& program, bool alsoLastFat2Sector) {
  auto& buffer = program.state.SectorBuffer;
  BuildFatImage(program.state);
  bool ok = SectorIo(program, bios::kWrite, 0, kFatSectors, 0, 0, engine::kFirstFat1) == 0;
  ok = SectorIo(program, bios::kWrite, 0, kFat2FirstRun, 0, 0, engine::kFirstFat2) == 0 && ok;
  if (alsoLastFat2Sector) {
    std::copy_n(buffer.begin() + kFat2FirstRun * kSectorBytes, kSectorBytes, buffer.begin());
    ok = SectorIo(program, bios::kWrite, 0, 1, 0, 1, 1) == 0 && ok;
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
  c.freeBytes = kSectorBytes * free;
  c.freePercent = std::min(free * 100 / kDataSectors, 100);
  return c;
}

}  // namespace sx::disk
