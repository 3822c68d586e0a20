#pragma once
// Loading the disk's FAT into the sector map: the layout from the boot sector, the first FAT
// copy (the second standing in for its failed sectors when the caller agrees), every sector
// classified, the device opened and closed around it. The caller is asked whether to read the
// second copy; what happened is returned, and the caller decides what it means.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "disk/disk_io.h"
#include "disk/fat_copies.h"
#include "disk/layout.h"
#include "disk/sector_map.h"

namespace sx::disk {

// Where the load takes the disk's layout from.
struct LayoutSource {
  enum class Kind {
    kMap,             // the map keeps the layout it has
    kBootSector,      // the boot sector read before, in `bootSector`
    kNone,            // the boot sector could not be read: no layout
    kReadBootSector,  // read the boot sector now (the disk was changed since it was read)
  };
  Kind kind = Kind::kMap;
  std::span<const std::uint8_t> bootSector;
};

// Asked once, with the device open, when a sector of the first copy failed and the layout has
// a second: true to read each sector from the second copy where the first fails.
using SecondCopyOffer = std::function<bool()>;

struct FatRead {
  bool firstCopyComplete = false;  // every sector in use came from the first copy
  bool secondCopyRead = false;     // the offer was taken: the second copy stood in
  // Every sector in use came from one of the copies; not where a sector of the second copy
  // stood in while the copies disagree elsewhere (then it cannot be trusted).
  bool complete = false;
  std::vector<FatCopy> copies;         // every copy as read; empty when they were not compared
  std::vector<int> differingClusters;  // clusters the copies hold otherwise, but for bad marks
};

// The FAT of `layout` into buffer bytes 0..4607: the first copy at once; when that fails,
// sector by sector — from either copy once the offer was taken (it is made only with two
// copies), from the only copy without asking. With two copies (and the offer not refused) the
// second is read too and compared with the first. The device must be open.
FatRead ReadFat(DiskIo& io, const Layout& layout, const SecondCopyOffer& offerSecondCopy);

struct FatLoad {
  bool layoutFound = false;  // false: no FAT12 the program knows, the map is all data
  FatRead read;              // what the FAT read gave (nothing read without a layout)
  // The map's entries come from a FAT read in full; a disk without a layout has none to read.
  bool Complete() const { return !layoutFound || read.complete; }
};

// Opens the device, sets the map's layout from `source`, reads the FAT and fills the map from
// it (every SectorTest 1; without a layout every sector is data in use), closes the device. A
// cluster in use in any copy is in use in the map, one marked bad in any copy (and in use in
// none) is bad.
FatLoad LoadFat(DiskIo& io, SectorMap& map, const LayoutSource& source,
                const SecondCopyOffer& offerSecondCopy);

}  // namespace sx::disk
