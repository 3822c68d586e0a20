/*
 * Works out what unread sectors cost a disk, from a directory walk and the condition of each
 * sector. AnalyseDamage sorts the hits by area: reserved sectors, FAT copies, files, and data
 * sectors that no entry owns. For a file, HitByteRanges turns sector positions into byte ranges; a
 * tail lost with a broken chain is not in them, and AddLostTail appends it. TwinStandsIn reads the
 * finished report to tell whether another FAT copy can replace a hit sector.
 */
#include "disk/damage_report.h"

#include <algorithm>

namespace sx::disk {
namespace {

bool Hit(const SectorConditions& conditions, int sector) {
  return conditions[sector] != SectorCondition::kRead;
}

// The sectors of the entry that were hit, in byte order.
std::vector<int> HitSectors(const WalkedEntry& entry, const SectorConditions& conditions) {
  std::vector<int> hit;
  for (const int sector : entry.sectors)
    if (Hit(conditions, sector)) hit.push_back(sector);
  return hit;
}

}  // namespace

// Position i in entry.sectors stands for byte i * sectorBytes, so the list must run from the
// file's start without gaps and hold no sector beyond its size. Neighbouring hits merge, and the
// last range is clipped to the size: with 512-byte sectors and a size of 1300, hits at positions 1
// and 2 give {512, 1024}, then {512, 1300}.
std::vector<ByteRange> HitByteRanges(const Layout& layout, const WalkedEntry& entry,
                                     const SectorConditions& conditions) {
  std::vector<ByteRange> ranges;
  for (std::size_t i = 0; i < entry.sectors.size(); ++i) {
    if (!Hit(conditions, entry.sectors[i])) continue;
    const std::int64_t first = std::int64_t(i) * layout.sectorBytes;
    const std::int64_t end = std::min<std::int64_t>(first + layout.sectorBytes, entry.size);
    if (!ranges.empty() && ranges.back().end == first)
      ranges.back().end = end;
    else
      ranges.push_back({first, end});
  }
  return ranges;
}

// Expects ranges in byte order, none reaching past knownBytes. With knownBytes 1024 and size 3000,
// a last range {512, 1024} grows to {512, 3000}; otherwise {1024, 3000} is added.
void AddLostTail(std::vector<ByteRange>& ranges, ChainEnd chain, std::int64_t knownBytes,
                 std::int64_t size) {
  if (chain == ChainEnd::kComplete || knownBytes >= size) return;
  if (!ranges.empty() && ranges.back().end == knownBytes)
    ranges.back().end = size;
  else
    ranges.push_back({knownBytes, size});
}

bool TwinStandsIn(const DamageReport& report, int sector) {
  if (report.fatCopiesDiffer) return false;
  const Layout& layout = report.layout;
  for (int copy = 0; copy < int(report.fatCopySectorsHit.size()); ++copy) {
    // The same offset in each copy holds the same entries. If the copies start at sectors 2 and
    // 11, sector 5 has offset 3 and its twin is 14.
    const int offset = sector - layout.FirstFatSector(copy);
    if (offset < 0 || offset >= layout.sectorsPerFat) continue;
    const std::vector<int>& hit = report.fatCopySectorsHit[copy];
    // A sector that was not hit needs no replacement, so the answer is false here too.
    if (std::find(hit.begin(), hit.end(), sector) == hit.end()) return false;
    for (int other = 0; other < int(report.fatCopySectorsHit.size()); ++other) {
      const std::vector<int>& otherHit = report.fatCopySectorsHit[other];
      const int twin = layout.FirstFatSector(other) + offset;
      if (other != copy && std::find(otherHit.begin(), otherHit.end(), twin) == otherHit.end())
        return true;
    }
  }
  return false;
}

bool DamageReport::Empty() const {
  const bool fatHit = std::any_of(fatCopySectorsHit.begin(), fatCopySectorsHit.end(),
                                  [](const std::vector<int>& s) { return !s.empty(); });
  return reservedSectorsHit.empty() && !fatHit && fatSectorsLost.empty() &&
         unknownEntries.empty() && files.empty() && otherSectorsHit.empty();
}

DamageReport AnalyseDamage(const DirectoryWalk& walk, const SectorConditions& conditions) {
  const Layout& layout = walk.layout;
  DamageReport report;
  report.layout = layout;
  for (int sector = 1; sector < layout.FirstFatSector(0); ++sector)
    if (Hit(conditions, sector)) report.reservedSectorsHit.push_back(sector);
  report.fatCopySectorsHit.resize(std::size_t(layout.fatCount));
  for (int copy = 0; copy < layout.fatCount; ++copy)
    for (int offset = 0; offset < layout.sectorsPerFat; ++offset)
      if (const int sector = layout.FirstFatSector(copy) + offset; Hit(conditions, sector))
        report.fatCopySectorsHit[copy].push_back(sector);
  report.fatSectorsLost = walk.unknownFatSectors;
  for (const UnknownEntries& unknown : walk.unknownEntries)
    report.unknownEntries.push_back({walk.PathOf(unknown.directory), unknown});

  for (std::size_t i = 1; i < walk.entries.size(); ++i) {
    const WalkedEntry& entry = walk.entries[i];
    if (entry.directory) continue;  // a directory's loss is the entries it held
    DamagedFile damaged;
    damaged.entry = int(i);
    damaged.size = entry.size;
    damaged.chain = entry.chain;
    damaged.chainKnownBytes = entry.knownBytes;
    damaged.lostRanges = HitByteRanges(layout, entry, conditions);
    damaged.sectors = HitSectors(entry, conditions);
    // A file with no hit sector is still reported when its chain ended in an unknown part of the
    // FAT; lostRanges is then empty.
    if (damaged.lostRanges.empty() && entry.chain != ChainEnd::kFatUnknown) continue;
    damaged.path = walk.PathOf(int(i));
    report.files.push_back(std::move(damaged));
  }

  const std::vector<int> owners = SectorOwners(walk);
  // Sector numbers start at 1 while owners is indexed from 0; a negative owner means that no entry
  // holds the sector.
  for (int sector = layout.FirstDataSector(); sector <= layout.diskSectors; ++sector)
    if (Hit(conditions, sector) && owners[sector - 1] < 0) report.otherSectorsHit.push_back(sector);
  return report;
}

}  // namespace sx::disk
