#include "disk/same_disk.h"

#include <algorithm>
#include <optional>

#include "disk/disk_format.h"
#include "disk/fat_copies.h"
#include "disk/layout.h"

namespace sx::disk {

std::string DiskDifference(std::span<const std::uint8_t> image, const SectorStates& states,
                           const std::string& imageName, SectorSource& drive,
                           const std::string& driveName) {
  const Geometry& geometry = states.DiskGeometry();
  auto read = [&](int n) { return states[n] == SectorState::kRead; };
  auto same = [&](int n, const SectorBytes& bytes) {
    return std::equal(bytes.begin(), bytes.begin() + geometry.sectorBytes,
                      image.begin() + geometry.OffsetOfSector(n));
  };
  // The layout the image's own boot sector gives, else the standard one of its format.
  const std::optional<DiskFormat> format = FormatOfGeometry(geometry);
  Layout layout = format ? FactsOf(*format).standardLayout : kStandardLayout;
  if (read(1)) {
    SectorBytes boot{};
    std::copy_n(image.begin(), geometry.sectorBytes, boot.begin());
    if (std::optional<Layout> own = ReadLayout(boot, geometry)) layout = *own;
  }
  if (read(1))
    if (std::optional<SectorBytes> boot = drive.Sector(1); boot && !same(1, *boot)) {
      if (driveName.empty())
        return "the boot sector of the disk in the drive differs from the one in " + imageName;
      return "the boot sector of " + driveName + " differs from the one in " + imageName;
    }
  // The FAT sectors the image has, entry by entry: a save with --mark-bad writes its marks onto
  // the disk while the image keeps the FAT as read, so a difference in bad marks alone is still
  // this disk.
  const SectorConditions conditions = ConditionsOf(states);
  ImageSectorSource held(image, &conditions);
  for (int copy = 0; copy < layout.fatCount; ++copy) {
    const FatCopy inImage = ReadFatCopy(layout, held, copy);
    const FatCopy onDisk = ReadFatCopy(layout, drive, copy, &inImage);
    if (const std::optional<int> offset = FirstSectorDiffering(layout, onDisk, inImage))
      return "FAT sector " + std::to_string(layout.FirstFatSector(copy) + *offset) +
             (driveName.empty() ? std::string(" of the disk in the drive differs from the one in ")
                                : " of " + driveName + " differs from the one in ") +
             imageName;
  }
  return {};
}

}  // namespace sx::disk
