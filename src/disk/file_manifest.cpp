/*
 * Turns a finished directory walk into a flat list, copying what the walk found and adding the
 * lost byte ranges and, for files, a SHA-256. The hash covers exactly the entry's size, with zeros
 * in place of bytes that cannot be had.
 */
#include "disk/file_manifest.h"

#include <algorithm>

#include "util/sha256.h"

namespace sx::disk {
namespace {

std::string ContentsHash(const WalkedEntry& entry, int sectorBytes, SectorSource& contents) {
  util::Sha256 hash;
  std::int64_t done = 0;
  for (const int sector : entry.sectors) {
    if (done >= entry.size) break;
    // Zeroed anew for each sector, so one that is not given hashes as zeros and not as its
    // predecessor's bytes.
    SectorBytes bytes{};
    if (const std::optional<SectorBytes> read = contents.Sector(sector)) bytes = *read;
    // The last sector counts only up to the size: 700 bytes in 512-byte sectors take 512, then
    // 188.
    const std::int64_t take = std::min<std::int64_t>(sectorBytes, entry.size - done);
    hash.Add(std::span(bytes.data(), std::size_t(take)));
    done += take;
  }
  const SectorBytes zeros{};
  // Runs only when the sectors ended before the size did.
  while (done < entry.size) {
    const std::int64_t take = std::min<std::int64_t>(sectorBytes, entry.size - done);
    hash.Add(std::span(zeros.data(), std::size_t(take)));
    done += take;
  }
  return hash.HexDigest();
}

}  // namespace

std::vector<ManifestEntry> ListAllFiles(const DirectoryWalk& walk,
                                        const SectorConditions& conditions,
                                        SectorSource& contents) {
  std::vector<ManifestEntry> list;
  // Entry 0 is left out.
  for (std::size_t i = 1; i < walk.entries.size(); ++i) {
    const WalkedEntry& entry = walk.entries[i];
    ManifestEntry listed;
    listed.entry = int(i);
    listed.path = walk.PathOf(int(i));
    listed.directory = entry.directory;
    listed.size = entry.size;
    listed.modified = entry.modified;
    listed.firstCluster = entry.firstCluster;
    listed.chain = entry.chain;
    listed.lostRanges = HitByteRanges(walk.layout, entry, conditions);
    AddLostTail(listed.lostRanges, entry.chain, entry.knownBytes, entry.size);
    if (!entry.directory) listed.sha256 = ContentsHash(entry, walk.layout.sectorBytes, contents);
    list.push_back(std::move(listed));
  }
  return list;
}

}  // namespace sx::disk
