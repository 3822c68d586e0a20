#include "disk/chain_cut.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "disk/directory_entry.h"
#include "disk/directory_walk.h"
#include "disk/fat_table.h"

namespace sx::disk {
namespace {

class Cutter {
 public:
  Cutter(const Layout& layout, SectorSource& source, int lastSector)
      : layout_(layout),
        source_(source),
        lastSector_(lastSector),
        walk_(WalkDirectories(layout, source)),
        fat_(layout, source),
        gone_(walk_.entries.size(), false) {
    for (const WalkedEntry& entry : walk_.entries)
      keptSectors_.push_back(entry.sectors.size());
  }

  ChainCut Run() {
    // A directory comes before the entries it holds, so its cut is known when they are met.
    for (std::size_t i = 1; i < walk_.entries.size(); ++i)
      CutEntry(int(i));
    return std::move(cut_);
  }

 private:
  bool Inside(int cluster) const {
    return cluster >= 2 && cluster <= layout_.LastCluster() &&
           layout_.FirstSectorOfCluster(cluster) + layout_.sectorsPerCluster - 1 <= lastSector_;
  }

  // The clusters of the entry's known sectors, in chain order.
  std::vector<int> ClustersOf(const WalkedEntry& entry) const {
    std::vector<int> clusters;
    for (const int sector : entry.sectors) {
      const int cluster = layout_.ClusterOfSector(sector);
      if (clusters.empty() || clusters.back() != cluster) clusters.push_back(cluster);
    }
    return clusters;
  }

  // The entry's 32 bytes still lie in a part of its directory that stays.
  bool StillListed(const WalkedEntry& entry) const {
    if (entry.parent < 0 || gone_[std::size_t(entry.parent)]) return false;
    const std::vector<int>& sectors = walk_.entries[std::size_t(entry.parent)].sectors;
    const auto at = std::find(sectors.begin(), sectors.end(), entry.slot.sector);
    return at != sectors.end() &&
           std::size_t(at - sectors.begin()) < keptSectors_[std::size_t(entry.parent)];
  }

  void CutEntry(int index) {
    const WalkedEntry& entry = walk_.entries[std::size_t(index)];
    const std::vector<int> clusters = ClustersOf(entry);
    const bool firstGone = entry.firstCluster >= 2 && entry.firstCluster <= layout_.LastCluster() &&
                           !Inside(entry.firstCluster);
    if (!StillListed(entry) || firstGone) {
      if (StillListed(entry)) Delete(entry);
      gone_[std::size_t(index)] = true;
      Free(clusters, 0);
      return;
    }
    const std::size_t kept = std::size_t(
        std::find_if_not(clusters.begin(), clusters.end(), [&](int c) { return Inside(c); }) -
        clusters.begin());
    if (kept == 0) return;
    if (kept == clusters.size()) {
      // Every cluster it needs is here; a link past them into a gone cluster is ended.
      const std::optional<int> next = fat_.Entry(clusters.back());
      if (next && *next >= 2 && *next <= layout_.LastCluster() && !Inside(*next))
        SetEntry(clusters.back(), kEndOfChain);
      return;
    }
    SetEntry(clusters[kept - 1], kEndOfChain);
    Free(clusters, kept);
    const int firstDropped = layout_.FirstSectorOfCluster(clusters[kept]);
    keptSectors_[std::size_t(index)] =
        std::size_t(std::find(entry.sectors.begin(), entry.sectors.end(), firstDropped) -
                    entry.sectors.begin());
    const std::uint32_t keptBytes = std::uint32_t(kept) * std::uint32_t(layout_.sectorsPerCluster) *
                                    std::uint32_t(layout_.sectorBytes);
    if (!entry.directory && keptBytes < entry.size)
      if (const auto slot = Slot(entry.slot)) SetFileSize(*slot, keptBytes);
  }

  void Delete(const WalkedEntry& entry) {
    if (const auto slot = Slot(entry.slot)) MarkEntryDeleted(*slot);
    for (const EntrySlot& part : entry.longNameSlots)
      if (const auto slot = Slot(part)) MarkEntryDeleted(*slot);
  }

  // The 32 bytes at `slot` in the rewritten copy of its sector; nothing when the source no longer
  // gives the sector the walk read the entry from.
  std::optional<MutableDirEntry> Slot(const EntrySlot& slot) {
    auto at = cut_.directorySectors.find(slot.sector);
    if (at == cut_.directorySectors.end()) {
      const std::optional<SectorBytes> bytes = source_.Sector(slot.sector);
      if (!bytes) return std::nullopt;
      at = cut_.directorySectors.emplace(slot.sector, *bytes).first;
    }
    return MutableDirEntry(at->second.data() + slot.offset, kDirEntryBytes);
  }

  void Free(const std::vector<int>& clusters, std::size_t from) {
    for (std::size_t k = from; k < clusters.size(); ++k)
      SetEntry(clusters[k], 0);
  }

  void SetEntry(int cluster, int entry) { cut_.fatEntries.push_back({cluster, entry}); }

  Layout layout_;
  SectorSource& source_;
  int lastSector_;
  DirectoryWalk walk_;
  FatTable fat_;
  std::vector<bool> gone_;                // per entry: no longer in any directory
  std::vector<std::size_t> keptSectors_;  // per entry: how many of its sectors stay its own
  ChainCut cut_;
};

}  // namespace

ChainCut CutChainsBeyond(const Layout& layout, SectorSource& source, int lastSector) {
  return Cutter(layout, source, lastSector).Run();
}

}  // namespace sx::disk
