/*
 * Reads FAT copies from a SectorSource and compares or merges them entry by entry. A FatCopy
 * carries a known flag per sector, and EntryOf turns a missing sector into "no entry", so the
 * comparisons do not take its zero bytes for free clusters. DifferingClusters and JoinedEntry work
 * across a list of copies, FirstSectorDiffering on two of them byte by byte, and ClusterRangesText
 * puts a cluster list into words.
 */
#include "disk/fat_copies.h"

#include <algorithm>

namespace sx::disk {

namespace {

// The clusters whose entry holds byte `at` of a FAT12 table: pairs of entries share 3 bytes.
std::vector<int> ClustersAtByte(int at) {
  // Byte 3 belongs to cluster 2 alone, byte 5 to cluster 3 alone, and byte 4 to both, one half
  // each.
  const int pair = at / 3, within = at % 3;
  if (within == 0) return {2 * pair};
  if (within == 1) return {2 * pair, 2 * pair + 1};
  return {2 * pair + 1};
}

}  // namespace

FatCopy ReadFatCopy(const Layout& layout, SectorSource& source, int copy, const FatCopy* only) {
  FatCopy fat;
  fat.bytes.assign(std::size_t(layout.FatBytes()), 0);
  fat.known.assign(std::size_t(layout.sectorsPerFat), false);
  for (int offset = 0; offset < layout.sectorsPerFat; ++offset) {
    // An offset beyond the end of `only` counts as one it lacks.
    if (only && (std::size_t(offset) >= only->known.size() || !only->known[std::size_t(offset)]))
      continue;
    const std::optional<SectorBytes> sector = source.Sector(layout.FirstFatSector(copy) + offset);
    if (!sector) continue;
    std::copy(sector->begin(), sector->end(), fat.bytes.begin() + offset * layout.sectorBytes);
    fat.known[std::size_t(offset)] = true;
  }
  return fat;
}

std::vector<FatCopy> ReadFatCopies(const Layout& layout, SectorSource& source) {
  std::vector<FatCopy> copies;
  for (int copy = 0; copy < layout.fatCount; ++copy)
    copies.push_back(ReadFatCopy(layout, source, copy));
  return copies;
}

std::optional<int> EntryOf(const FatCopy& copy, int cluster) {
  const std::size_t at = std::size_t(cluster) * 3 / 2;
  // An empty copy returns here, before the divisions by BytesPerSector, which is 0 for it.
  if (cluster < 0 || at + 1 >= copy.bytes.size()) return std::nullopt;
  const std::size_t sectorBytes = copy.BytesPerSector();
  // An entry can straddle two sectors: with 512-byte sectors, cluster 341 takes bytes 511 and 512,
  // so both must have been read.
  if (!copy.known[at / sectorBytes] || !copy.known[(at + 1) / sectorBytes]) return std::nullopt;
  const int pair = copy.bytes[at] | copy.bytes[at + 1] << 8;
  return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

int JoinedEntry(const std::vector<FatCopy>& copies, int cluster, int entry) {
  const auto inUse = [](int e) { return e != kFreeEntry && !IsBadEntry(e); };
  if (inUse(entry)) return entry;
  int joined = entry;
  for (const FatCopy& copy : copies) {
    const std::optional<int> other = EntryOf(copy, cluster);
    if (!other) continue;
    // The order of the copies decides between two different links. A bad mark does not end the
    // search, since a later copy may chain the cluster: entry 0 with copies 0xFF7 and 0x123 gives
    // 0x123.
    if (inUse(*other)) return *other;
    if (IsBadEntry(*other) && !IsBadEntry(joined)) joined = *other;
  }
  return joined;
}

std::vector<int> DifferingClusters(const Layout& layout, const std::vector<FatCopy>& copies) {
  std::vector<int> differing;
  for (int cluster = 2; cluster <= layout.LastCluster(); ++cluster) {
    std::optional<int> first;
    for (const FatCopy& copy : copies) {
      const std::optional<int> entry = EntryOf(copy, cluster);
      if (!entry) continue;
      if (!first) {
        // The first copy that gives the entry is the yardstick for the later ones. The break below
        // lists a cluster once, and the rising loop keeps the list sorted for ClusterRangesText.
        first = entry;
      } else if (!SameButForMark(*first, *entry)) {
        differing.push_back(cluster);
        break;
      }
    }
  }
  return differing;
}

std::optional<int> FirstSectorDiffering(const Layout& layout, const FatCopy& a, const FatCopy& b) {
  const int sectors = std::min(a.known.size(), b.known.size());
  for (int offset = 0; offset < sectors; ++offset) {
    if (!a.known[std::size_t(offset)] || !b.known[std::size_t(offset)]) continue;
    const int sectorBytes = layout.sectorBytes;
    for (int at = offset * sectorBytes; at < (offset + 1) * sectorBytes; ++at) {
      if (a.bytes[std::size_t(at)] == b.bytes[std::size_t(at)]) continue;
      // A differing byte may be shared, so each entry it touches is judged: a byte that differs
      // only by one cluster's bad mark passes, as the neighbour's entry is equal.
      for (const int cluster : ClustersAtByte(at)) {
        const std::optional<int> x = EntryOf(a, cluster), y = EntryOf(b, cluster);
        // The media byte and FF FF, and anything past the last cluster, must be equal.
        if (cluster < 2 || cluster > layout.LastCluster() || !x || !y || !SameButForMark(*x, *y))
          return offset;
      }
    }
  }
  return std::nullopt;
}

std::string ClusterRangesText(const std::vector<int>& clusters) {
  std::string text = clusters.size() == 1 ? "cluster " : "clusters ";
  for (std::size_t i = 0; i < clusters.size();) {
    std::size_t j = i;
    // Extends j while the numbers are consecutive, so the list must be sorted and free of
    // duplicates. For 700, 701, 900 the first pass ends with j = 1 and writes "700-701", and the
    // next starts at 900.
    while (j + 1 < clusters.size() && clusters[j + 1] == clusters[j] + 1)
      ++j;
    if (i > 0) text += ", ";
    text += std::to_string(clusters[i]);
    if (j > i) text += "-" + std::to_string(clusters[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace sx::disk
