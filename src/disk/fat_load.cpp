#include "disk/fat_load.h"

#include "disk/bios.h"
#include "disk/fat.h"
#include "disk/sector_io.h"

namespace sx::disk {

namespace {

void TakeLayout(DiskIo& io, SectorMap& map, const LayoutSource& source) {
  using Kind = LayoutSource::Kind;
  switch (source.kind) {
    case Kind::kMap:
      return;
    case Kind::kBootSector:
      map.DiskLayout = ReadLayout(source.bootSector);
      return;
    case Kind::kNone:
      map.DiskLayout.reset();
      return;
    case Kind::kReadBootSector:
      if (SectorIo(io, bios::kRead, 0, 1, 0, 0, 1) == Status::kOk)
        map.DiskLayout = ReadLayout(io.buffer.first(kSectorBytes));
      else
        map.DiskLayout.reset();
      return;
  }
}

}  // namespace

FatRead ReadFat(DiskIo& io, const Layout& layout, const SecondCopyOffer& offerSecondCopy) {
  FatRead read;
  read.firstCopyComplete = read.complete = ReadFirstFatCopy(io, layout);
  if (read.complete) return read;
  // One sector at a time: with two copies, after the offer was taken, the second stands in
  // where the first fails; a single copy is read again sector by sector without asking.
  if (layout.fatCount == 2) {
    if (!offerSecondCopy()) return read;
    read.secondCopyRead = true;
  }
  read.complete = ReadFatFromEitherCopy(io, layout);
  return read;
}

FatLoad LoadFat(DiskIo& io, SectorMap& map, const LayoutSource& source,
                const SecondCopyOffer& offerSecondCopy) {
  FatLoad load;
  OpenDevice(io);
  TakeLayout(io, map, source);
  load.layoutFound = map.DiskLayout.has_value();
  if (!load.layoutFound) {
    MapAllData(map);
  } else {
    load.read = ReadFat(io, *map.DiskLayout, offerSecondCopy);
    ClassifyFromFatImage(std::span<const std::uint8_t, kFatBytes>(io.buffer.data(), kFatBytes),
                         *map.DiskLayout, map);
  }
  CloseDevice(io);
  return load;
}

}  // namespace sx::disk
