/*
 * Writes the parts of the system area that lie on head 1 of track 0. Both functions fill the one
 * buffer in io before each transfer they prepare, so the FAT sector has to be written before the
 * root directory is cleared.
 */
#include "disk/root_directory.h"

#include <algorithm>

#include "disk/bios.h"
#include "disk/fat.h"
#include "disk/sector_io.h"

namespace sx::disk {

namespace {

constexpr int kRootRunLength = 7;
constexpr int kRootFirstRun = 2;   // sectors 20..26 at (0, 1, 2)
constexpr int kRootSecondRun = 9;  // sectors 27..33 at (0, 1, 9)

}  // namespace

bool ClearRootDirectory(DiskIo& io, std::string_view label) {
  auto& buffer = io.buffer;
  std::fill_n(buffer.begin(), kRootRunLength * io.geometry.sectorBytes, std::uint8_t{0});
  if (label != kNoVolumeLabel)
    PutVolumeLabelEntry(std::span(buffer).first(kLabelEntryBytes), label);
  const Status first = SectorIo(io, Op::kWrite, {0, 1, kRootFirstRun}, kRootRunLength);
  // After a disk change the zeros would empty another disk's directory; a write-protected disk
  // refuses the second run too.
  if (EndsWriting(first)) return false;
  const Status second = SectorIo(io, Op::kWrite, {0, 1, kRootSecondRun}, kRootRunLength);
  // A first run that failed without ending the writing still lets the second be tried, but the
  // result is then false.
  return first == Status::kOk && second == Status::kOk;
}

void CompleteSystemAreaOnHead1(DiskIo& io, const SectorMap& state) {
  auto& buffer = io.buffer;
  const FatImage image = PackFat(state.DiskLayout.value_or(kStandardLayout), state.SectorFat);
  std::copy(image.begin(), image.end(), buffer.begin());
  // Sector 19 is the last of the second copy (1 + 9 + 9); its bytes move to the buffer's start for
  // a one-sector write.
  const int lastFat2SectorOffset = (kFatSectors - 1) * io.geometry.sectorBytes;
  std::copy_n(buffer.begin() + lastFat2SectorOffset, io.geometry.sectorBytes, buffer.begin());
  if (EndsWriting(SectorIo(io, Op::kWrite, {0, 1, 1}, 1))) return;
  ClearRootDirectory(io);
}

}  // namespace sx::disk
