/*
 * Fills unreadable sectors of a rescue file with bytes from a run's image, and words the report
 * line for a FAT sector replaced by its twin.
 */
#include "app/fat_stand_in.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "disk/image_file.h"
#include "util/file_descriptor.h"

namespace sx::batch {

std::string StandInText(const disk::Layout& layout, int sector) {
  if (layout.fatCount != 2) return {};
  for (int copy = 0; copy < 2; ++copy) {
    // With FAT 1 at sector 2, FAT 2 at 11 and 9 sectors each, sector 15 has offset 13 in the first
    // copy, which is too far, and 4 in the second: "FAT 2 sector 5".
    const int offset = sector - layout.FirstFatSector(copy);
    if (offset < 0 || offset >= layout.sectorsPerFat) continue;
    return "FAT " + std::to_string(copy + 1) + " sector " + std::to_string(offset + 1) +
           " unreadable; its twin in FAT " + std::to_string(2 - copy) + " stands in";
  }
  return {};
}

bool PutStandIns(RescueFile& rescue, const std::vector<int>& sectors,
                 const std::vector<std::uint8_t>& runBytes) {
  const std::size_t kSector = std::size_t(rescue.states.DiskGeometry().sectorBytes);
  std::vector<int> put;
  for (const int n : sectors)
    if (n >= 1 && n <= rescue.states.Sectors() && rescue.states[n] != disk::SectorState::kRead &&
        runBytes.size() >= std::size_t(n) * kSector)
      put.push_back(n);
  // With nothing to put, the file is not even opened.
  if (put.empty()) return true;
  util::FileDescriptor fd(open(rescue.path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  // Sector 3 of 512 bytes lies at 1024 in `bytes`, and in a saved image kImageDataStart further
  // on.
  const std::int64_t dataStart = rescue.raw ? 0 : disk::kImageDataStart;
  for (const int n : put) {
    const std::size_t at = std::size_t(n - 1) * kSector;
    if (pwrite(fd.Get(), runBytes.data() + at, kSector, dataStart + std::int64_t(at)) !=
        static_cast<ssize_t>(kSector))
      return false;
    // Memory follows only after the sector's write succeeded; sectors done before a failure stay
    // written.
    std::copy_n(runBytes.begin() + std::ptrdiff_t(at), kSector,
                rescue.bytes.begin() + std::ptrdiff_t(at));
  }
  return fsync(fd.Get()) == 0;
}

}  // namespace sx::batch
