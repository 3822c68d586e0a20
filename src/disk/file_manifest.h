#pragma once
// The manifest of a disk: every file and directory the walk found, in its order (that of
// mdir -/), with its path, size, last modification and first cluster, the byte ranges it lost,
// and for a file the SHA-256 of its bytes as they stand in the image.
#include <cstdint>
#include <string>
#include <vector>

#include "disk/damage_report.h"
#include "disk/directory_walk.h"
#include "disk/sector_source.h"

namespace sx::disk {

struct ManifestEntry {
  int entry = 0;  // index in the walk
  std::string path;
  bool directory = false;
  std::uint32_t size = 0;  // a directory: the bytes of its known clusters
  EntryStamp modified;
  int firstCluster = 0;
  // Bytes in sectors hit, and from where an incomplete chain ends to the size; merged.
  std::vector<ByteRange> lostRanges;
  ChainEnd chain = ChainEnd::kComplete;
  std::string sha256;  // a file's; empty for a directory

  bool Intact() const { return lostRanges.empty() && chain == ChainEnd::kComplete; }
};

// `conditions` say which sectors were hit (index 0 is sector 1); `contents` gives the bytes a
// file's hash covers: its sectors in byte order up to its size, zeros for a sector `contents`
// does not give and for the bytes past where its chain ends.
std::vector<ManifestEntry> ListAllFiles(const DirectoryWalk& walk,
                                        const SectorConditions& conditions, SectorSource& contents);

}  // namespace sx::disk
