#pragma once
// The FAT12 directory walk of a possibly damaged disk: the root directory and every
// subdirectory, each file's cluster chain followed through the FAT, giving per file its path,
// size and data sectors in byte order. Reads only through a SectorSource, so it works alike on a
// drive, an image with its map file, or a test. Whatever it cannot see (a directory sector, a FAT
// sector in every copy) is recorded, never guessed. Every cluster is given to one entry at most,
// which ends loops and cross-links and bounds the work on garbage.
#include <cstdint>
#include <string>
#include <vector>

#include "disk/directory_entry.h"
#include "disk/layout.h"
#include "disk/sector_source.h"

namespace sx::disk {

// How far an entry's cluster chain could be followed.
enum class ChainEnd {
  kComplete,     // every byte's cluster is known
  kFatUnknown,   // the next link lies in a FAT sector that no copy gave
  kBroken,       // a link to a free, bad or out-of-range cluster, or an end before the size
  kCrossLinked,  // a link to a cluster already given to this or another entry
};

// Where an entry's 32 bytes lie on the disk.
struct EntrySlot {
  int sector = 0;  // 1..2880; 0 for none (the root directory itself)
  int offset = 0;  // bytes from the start of that sector
};

struct WalkedEntry {
  std::string name;       // the long name, else the short name as mcopy shows it
  std::string shortName;  // the 8.3 name as stored, "README.TXT"
  int parent = -1;        // the directory holding it; -1 for the root itself
  bool directory = false;
  std::uint32_t size = 0;  // for a directory, the bytes of its known clusters
  int firstCluster = 0;
  EntryStamp modified;       // its last modification as stored (none for the root)
  std::vector<int> sectors;  // the sectors holding its bytes, in byte order
  ChainEnd chain = ChainEnd::kComplete;
  std::int64_t knownBytes = 0;  // bytes whose sectors are known: size, unless the chain ends early
  EntrySlot slot;               // its short entry
  std::vector<EntrySlot> longNameSlots;  // the parts of its long name stored just before it
};

// Entries of a directory that could not be read.
struct UnknownEntries {
  int directory = 0;   // index of the directory in the walk
  int firstEntry = 0;  // index of the first unknown entry in that directory
  int count = 0;       // entries unknown; 0 for all from firstEntry on (its chain is unknown)
  int sector = 0;      // the sector not available, 0 when its chain is unknown
};

struct DirectoryWalk {
  Layout layout;
  // Index 0 is the root directory (its sectors the root area); then each directory's entries
  // in their order, followed by what its subdirectories hold, one after the other (the order
  // of mdir -/).
  std::vector<WalkedEntry> entries;
  std::vector<UnknownEntries> unknownEntries;
  std::vector<int> unknownFatSectors;   // offsets in the FAT that no copy gave
  std::vector<int> directoriesTooDeep;  // directories listed but not opened

  // "/" for the root, "/DIR/name.txt" otherwise.
  std::string PathOf(int entry) const;
};

// Directories nested deeper than this are listed but not opened.
constexpr int kMaxDirectoryDepth = 64;

// `firstCopy`: the FAT copy whose chains are followed (each sector from another copy only where
// that one is not available).
DirectoryWalk WalkDirectories(const Layout& layout, SectorSource& source, int firstCopy = 0);

// The entry whose bytes each sector holds (the root directory's sectors: 0), -1 for none.
// Index 0 is sector 1.
std::vector<int> SectorOwners(const DirectoryWalk& walk);

}  // namespace sx::disk
