#include "disk/fat_load.h"

#include <algorithm>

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
      map.DiskLayout = ReadLayout(source.bootSector, io.geometry, &map.NoLayoutReason);
      return;
    case Kind::kNone:
      map.DiskLayout.reset();
      map.NoLayoutReason = kBootSectorUnreadable;
      return;
    case Kind::kReadBootSector:
      if (SectorIo(io, Op::kRead, {0, 0, 1}, 1) == Status::kOk) {
        map.DiskLayout = ReadLayout(io.buffer.first(std::size_t(io.geometry.sectorBytes)),
                                    io.geometry, &map.NoLayoutReason);
      } else {
        map.DiskLayout.reset();
        map.NoLayoutReason = kBootSectorUnreadable;
      }
      return;
  }
}

// Every copy as read, the table in the buffer kept: the first from the read just made (the
// sectors that came from it), the others read now.
void CompareCopies(DiskIo& io, const Layout& layout, const std::vector<int>& fromCopy,
                   FatRead& read) {
  FatImage table{};
  std::copy_n(io.buffer.begin(), kFatBytes, table.begin());
  FatCopy first;
  first.bytes.assign(std::size_t(layout.FatBytes()), 0);
  first.known.assign(std::size_t(layout.sectorsPerFat), false);
  const std::size_t bytes = std::min(first.bytes.size(), table.size());
  std::copy_n(table.begin(), bytes, first.bytes.begin());
  bool twinStoodIn = false;
  for (int i = 0; i < layout.FatSectorsInUse(); ++i) {
    const int copy = read.firstCopyComplete ? 0 : fromCopy[std::size_t(i)];
    first.known[std::size_t(i)] = copy == 0;
    twinStoodIn = twinStoodIn || copy > 0;
  }
  read.copies.push_back(std::move(first));
  for (int copy = 1; copy < layout.fatCount; ++copy)
    read.copies.push_back(ReadFatCopyFromDisk(io, layout, copy));
  read.differingClusters = DifferingClusters(layout, read.copies);
  if (twinStoodIn && !read.differingClusters.empty()) read.complete = false;
  std::copy(table.begin(), table.end(), io.buffer.begin());
}

// A cluster counts in use when any copy chains it, else bad when any copy marks it.
void JoinCopies(const Layout& layout, const std::vector<FatCopy>& copies, SectorMap& map) {
  for (int cluster = 2; cluster <= layout.LastCluster(); ++cluster) {
    const int first = layout.FirstSectorOfCluster(cluster);
    const int joined = JoinedEntry(copies, cluster, map.SectorFat[first]);
    if (joined == map.SectorFat[first]) continue;
    for (int n = first; n < first + layout.sectorsPerCluster; ++n) {
      map.SectorFat[n] = joined;
      map.SectorArea[n] = AreaFromEntry(joined);
    }
  }
}

}  // namespace

FatRead ReadFat(DiskIo& io, const Layout& layout, const SecondCopyOffer& offerSecondCopy) {
  FatRead read;
  std::vector<int> fromCopy;
  read.firstCopyComplete = read.complete = ReadFirstFatCopy(io, layout);
  if (!read.complete) {
    // One sector at a time: with two copies, after the offer was taken, the second stands in
    // where the first fails; a single copy is read again sector by sector without asking.
    if (layout.fatCount == 2) {
      if (!offerSecondCopy()) return read;
      read.secondCopyRead = true;
    }
    read.complete = ReadFatFromEitherCopy(io, layout, &fromCopy);
  }
  if (layout.fatCount > 1) CompareCopies(io, layout, fromCopy, read);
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
    JoinCopies(*map.DiskLayout, load.read.copies, map);
  }
  CloseDevice(io);
  return load;
}

}  // namespace sx::disk
