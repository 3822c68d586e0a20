#pragma once
// Which parts of a disk the sectors found bad or not read hit: the boot and reserved sectors,
// each FAT copy (and the table sectors lost in every copy), the directories whose entries are
// unknown, and every file with the byte ranges it lost. Built from a directory walk of the same
// disk and the per-sector conditions of the rescue.
#include <cstdint>
#include <string>
#include <vector>

#include "disk/directory_walk.h"
#include "disk/sector_source.h"

namespace sx::disk {

struct ByteRange {
  std::int64_t first = 0;  // first byte lost
  std::int64_t end = 0;    // one past the last
  bool operator==(const ByteRange&) const = default;
};

struct DamagedFile {
  int entry = 0;  // index in the walk
  std::string path;
  std::uint32_t size = 0;
  std::vector<ByteRange> lostRanges;  // bytes in sectors found bad or not read, merged
  std::vector<int> sectors;           // those sectors, in byte order
  ChainEnd chain = ChainEnd::kComplete;
  std::int64_t chainKnownBytes = 0;  // where the chain is not complete: bytes known before
};

struct UnknownDirectoryEntries {
  std::string directory;  // its path
  UnknownEntries entries;
};

struct DamageReport {
  Layout layout;                                    // the walk's
  std::vector<int> reservedSectorsHit;              // the boot sector is sector 1
  std::vector<std::vector<int>> fatCopySectorsHit;  // per copy, its sectors hit
  std::vector<int> fatSectorsLost;                  // offsets in the FAT not available in any copy
  std::vector<UnknownDirectoryEntries> unknownEntries;
  std::vector<DamagedFile> files;    // in walk order: files hit, and files whose chain is unknown
  std::vector<int> otherSectorsHit;  // in no file, directory or system area (free space)
  // The FAT copies differ in more than bad marks: no copy stands in for another's sector.
  bool fatCopiesDiffer = false;

  bool Empty() const;
};

// The bytes of `entry` (a file of the layout's disk) held by sectors hit (anything but kRead;
// index 0 is sector 1), neighbours merged.
std::vector<ByteRange> HitByteRanges(const Layout& layout, const WalkedEntry& entry,
                                     const SectorConditions& conditions);

// The bytes from `knownBytes` to `size` added to `ranges` (merged with the last) where the chain
// ends before the file does: they are lost with it.
void AddLostTail(std::vector<ByteRange>& ranges, ChainEnd chain, std::int64_t knownBytes,
                 std::int64_t size);

// `sector` is a FAT sector hit whose twin (the sector at the same offset of another copy) is
// not, with the copies agreeing: the twin stands in for it.
bool TwinStandsIn(const DamageReport& report, int sector);

// Conditions: index 0 is sector 1; anything but kRead counts as a hit.
DamageReport AnalyseDamage(const DirectoryWalk& walk, const SectorConditions& conditions);

// The lines a terminal shows for the report: what is hit and what that means for the files.
// `possible`: the sectors found bad are those of failed transfers not narrowed down, each only
// possibly unreadable.
std::vector<std::string> DescribeDamage(const DamageReport& report,
                                        const SectorConditions& conditions, bool possible = false);

}  // namespace sx::disk
