#include "engine/kept_marks.h"

#include <span>

#include "app/program.h"
#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/messages.h"

namespace sx::engine {

namespace {

// A FAT12 table starts with the media byte (0xF0..0xFF) and two 0xFF bytes; anything else is
// not a FAT, and its "marks" would be noise.
bool LooksLikeFat(std::span<const std::uint8_t> table) {
  return table[0] >= 0xF0 && table[1] == 0xFF && table[2] == 0xFF;
}

}  // namespace

const char* const kMarksNotKeptText =
    "Can't read disk File Allocation Table.\r\nBad marks will not be kept.";

bool TakeDiskBadMarks(Program& program) {
  SharedState& s = program.state;
  disk::OpenDevice(program);
  const bool read = disk::ReadFatSectors(program) &&
                    LooksLikeFat(std::span<const std::uint8_t>(s.SectorBuffer).first(3));
  PerSector<int> onDisk{};
  if (read)
    disk::UnpackFat(
        std::span<const std::uint8_t, disk::kFatBytes>(s.SectorBuffer.data(), disk::kFatBytes),
        onDisk);
  disk::CloseDevice(program);
  disk::ResetSectorMap(program);
  if (!read) {
    ShowWarning(program, kMarksNotKeptText);
    return false;
  }
  for (int n = kFirstData; n <= kSectorCount; ++n) {
    if (disk::AreaFromEntry(onDisk[n]) != area::kBad) continue;
    s.SectorArea[n] = area::kBad;
    s.SectorFat[n] = onDisk[n];
  }
  return true;
}

}  // namespace sx::engine
