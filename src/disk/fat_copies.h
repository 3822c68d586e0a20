#pragma once
// The FAT copies of a disk side by side. Tools that update only one copy are common, so the
// copies are compared entry by entry before any of them is trusted or written over: a
// difference in a bad mark alone (free in one copy, bad in another) is no disagreement; any
// other is.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/fat_entry.h"
#include "disk/layout.h"
#include "disk/sector_source.h"

namespace sx::disk {

// One FAT copy as far as it could be read: the bytes of its sectors, and which were read.
struct FatCopy {
  std::vector<std::uint8_t> bytes;  // the layout's FatBytes()
  std::vector<bool> known;          // per sector offset of the copy
  std::size_t BytesPerSector() const { return known.empty() ? 0 : bytes.size() / known.size(); }
};

// True when two entries of one cluster agree but for a bad mark.
constexpr bool SameButForMark(int a, int b) {
  return a == b || (a == kFreeEntry && IsBadEntry(b)) || (b == kFreeEntry && IsBadEntry(a));
}

// FAT copy `copy` of the layout, each sector from `source`; with `only`, just the sectors that
// copy has.
FatCopy ReadFatCopy(const Layout& layout, SectorSource& source, int copy,
                    const FatCopy* only = nullptr);
// Every FAT copy of the layout from `source`.
std::vector<FatCopy> ReadFatCopies(const Layout& layout, SectorSource& source);

// The 12-bit entry of `cluster`, or nothing when its bytes lie in a sector not read.
std::optional<int> EntryOf(const FatCopy& copy, int cluster);

// The entry `cluster` counts with when the copies are taken together, `entry` the one the map
// holds: that entry when it is in use, else the first copy's entry in use, else a bad mark any
// copy holds, else `entry`.
int JoinedEntry(const std::vector<FatCopy>& copies, int cluster, int entry);

// The clusters 2..LastCluster() whose entries every copy that gives them does not hold alike
// but for a bad mark. Empty when the copies agree (or there is only one).
std::vector<int> DifferingClusters(const Layout& layout, const std::vector<FatCopy>& copies);

// The first sector offset that both copies give whose bytes differ in more than a bad mark
// (a byte of no entry that differs counts, and so does an entry that one of them gives only in
// part); nothing when they agree but for marks.
std::optional<int> FirstSectorDiffering(const Layout& layout, const FatCopy& a, const FatCopy& b);

// "clusters 700-701, 900" for a sorted list of clusters.
std::string ClusterRangesText(const std::vector<int>& clusters);

}  // namespace sx::disk
