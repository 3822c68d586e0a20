/*
 * Lists a FAT12 disk depth first, starting from the root area. Run seeds entry 0 with the root's
 * sectors; ReadDirectory then lists one directory completely before it opens the subdirectories
 * found there. For each file or directory, ListEntries calls AddEntry, which has FollowChain
 * collect the sectors before the entry joins the walk. The chains share owner_, so the first entry
 * to reach a cluster keeps it. A parent is stored before its children, and PathOf relies on this
 * to climb back to the root.
 */
#include "disk/directory_walk.h"

#include <algorithm>

#include "disk/directory_entry.h"
#include "disk/fat_table.h"

namespace sx::disk {
namespace {

// A long-name part as met in a directory: where it lies and the checksum of the short name it
// belongs to.
struct LongPart {
  EntrySlot slot;
  std::uint8_t checksum = 0;
};

// Good for one walk: Run moves the result out, and owner_ stays filled afterwards.
class Walker {
 public:
  // owner_ is indexed by the cluster number itself, hence LastCluster() + 1 places; 0 and 1 stay
  // unused because FollowChain refuses clusters below 2.
  Walker(const Layout& layout, SectorSource& source, int firstCopy)
      : layout_(layout),
        source_(source),
        fat_(layout, source, firstCopy),
        owner_(std::size_t(layout.LastCluster()) + 1, -1) {
    walk_.layout = layout;
    walk_.unknownFatSectors = fat_.UnknownSectors();
  }

  DirectoryWalk Run() {
    // The root lies in a fixed area without a cluster chain, so its sectors are entered here and
    // not by FollowChain. It must be the first entry: index 0 means the root in ReadDirectory and
    // PathOf.
    WalkedEntry root;
    root.directory = true;
    for (int i = 0; i < layout_.RootSectors(); ++i)
      root.sectors.push_back(layout_.FirstRootSector() + i);
    root.size = std::uint32_t(root.sectors.size()) * std::uint32_t(layout_.sectorBytes);
    root.knownBytes = root.size;
    walk_.entries.push_back(std::move(root));
    ReadDirectory(0, 0);
    return std::move(walk_);
  }

 private:
  // Lists the entries of directory `index`, then opens its subdirectories in their order.
  void ReadDirectory(int index, int depth) {
    // Subdirectories wait in a list so that one directory's entries stay together in the walk. The
    // root is depth 0, so directories at depth 63 are still opened and those at depth 64 only
    // noted, which also bounds the recursion.
    std::vector<int> subdirectories;
    ListEntries(index, subdirectories);
    for (const int subdirectory : subdirectories) {
      if (depth + 1 >= kMaxDirectoryDepth)
        walk_.directoriesTooDeep.push_back(subdirectory);
      else
        ReadDirectory(subdirectory, depth + 1);
    }
  }

  void ListEntries(int index, std::vector<int>& subdirectories) {
    LongNameCollector longName;
    std::vector<LongPart> parts;  // the long-name parts since the last other entry
    // A copy, because AddEntry appends to walk_.entries and may move the entry a reference would
    // point to.
    const std::vector<int> sectors = walk_.entries[index].sectors;
    const int entriesPerSector = layout_.sectorBytes / kDirEntryBytes;
    for (std::size_t s = 0; s < sectors.size(); ++s) {
      // Counts unreadable sectors too, so entry indexes keep their place: with 16 entries a
      // sector, the third sector starts at entry 32.
      const int firstEntry = int(s) * entriesPerSector;
      const std::optional<SectorBytes> bytes = source_.Sector(sectors[s]);
      // Listing goes on after the gap, since an end mark inside it cannot be seen. Long-name parts
      // from before it are dropped, as their short entry may lie in the lost sector.
      if (!bytes) {
        walk_.unknownEntries.push_back({index, firstEntry, entriesPerSector, sectors[s]});
        longName.Reset();
        parts.clear();
        continue;
      }
      for (int e = 0; e < entriesPerSector; ++e) {
        const DirEntry entry(bytes->data() + e * kDirEntryBytes, kDirEntryBytes);
        const EntrySlot slot{sectors[s], e * kDirEntryBytes};
        switch (KindOfEntry(entry)) {
          case EntryKind::kEnd:
            // Also skips the check after the loop: once the end mark is seen, an unknown rest of
            // the chain hides no entries.
            return;
          case EntryKind::kLongNamePart:
            longName.Add(entry);
            // Slots are kept whether or not the collector can use the part; AddEntry picks out
            // those that belong to the short entry.
            parts.push_back({slot, LongNameChecksumOf(entry)});
            break;
          case EntryKind::kFile:
          case EntryKind::kDirectory: {
            const int added = AddEntry(index, entry, longName.Take(entry), slot, parts);
            if (walk_.entries[added].directory) subdirectories.push_back(added);
            parts.clear();
            break;
          }
          // Deleted entries, volume labels and dot entries get no place in the walk, and each cuts
          // the parts before it off from a later short entry.
          default:
            longName.Reset();
            parts.clear();
            break;
        }
      }
    }
    const WalkedEntry& directory = walk_.entries[index];
    // The first unknown entry follows from the bytes reached: 1024 known bytes put it at index 32.
    if (directory.chain == ChainEnd::kFatUnknown)
      walk_.unknownEntries.push_back({index, int(directory.knownBytes / kDirEntryBytes), 0, 0});
  }

  // The entry's index in the walk.
  int AddEntry(int parent, DirEntry entry, std::optional<std::string> longName, EntrySlot slot,
               const std::vector<LongPart>& parts) {
    WalkedEntry walked;
    walked.slot = slot;
    const std::uint8_t checksum = ShortNameChecksum(entry);
    // Matched by checksum alone, so the slots of an incomplete long name are recorded even when
    // the displayed name falls back to the short one.
    for (const LongPart& part : parts)
      if (part.checksum == checksum) walked.longNameSlots.push_back(part.slot);
    walked.shortName = StoredShortName(entry);
    walked.name = longName ? std::move(*longName) : DisplayedShortName(entry);
    if (walked.name.empty()) walked.name.push_back('?');  // a blank short name: still one path part
    walked.parent = parent;
    walked.directory = KindOfEntry(entry) == EntryKind::kDirectory;
    walked.size = walked.directory ? 0 : FileSizeOf(entry);
    walked.firstCluster = FirstClusterOf(entry);
    walked.modified = ModifiedStampOf(entry);
    // The index the entry will get below. It holds because FollowChain appends nothing to
    // walk_.entries.
    const int index = int(walk_.entries.size());
    FollowChain(index, walked);
    walk_.entries.push_back(std::move(walked));
    return index;
  }

  // The sectors of `walked` in byte order, as far as its chain goes. A file needs the clusters
  // its size fills, whatever the last one's entry holds; a directory runs to its end mark.
  void FollowChain(int index, WalkedEntry& walked) {
    const std::int64_t clusterBytes = std::int64_t{layout_.sectorsPerCluster} * layout_.sectorBytes;
    // Rounded up: 1025 bytes in 1024-byte clusters need 2. An empty file needs none, so its first
    // cluster is not looked at and its chain stays complete. A directory's count is only an upper
    // limit.
    const std::int64_t needed =
        walked.directory ? layout_.ClusterCount() : (walked.size + clusterBytes - 1) / clusterBytes;
    int cluster = walked.firstCluster;
    for (std::int64_t k = 0; k < needed; ++k) {
      // Must come before owner_ is indexed, as the number comes straight from the disk.
      if (cluster < 2 || cluster > layout_.LastCluster()) {
        walked.chain = ChainEnd::kBroken;
        break;
      }
      // Catches loops as well: in 5, 6, 5 the second visit to 5 finds this entry's own index.
      if (owner_[cluster] >= 0) {
        walked.chain = ChainEnd::kCrossLinked;
        break;
      }
      owner_[cluster] = index;
      const int first = layout_.FirstSectorOfCluster(cluster);
      for (int i = 0; i < layout_.sectorsPerCluster; ++i) {
        const std::int64_t start = k * clusterBytes + std::int64_t{i} * layout_.sectorBytes;
        // Leaves out the unused sectors of a file's last cluster: 600 bytes in a cluster of four
        // 512-byte sectors take only the first two.
        if (!walked.directory && start >= walked.size) break;
        walked.sectors.push_back(first + i);
      }
      walked.knownBytes = walked.directory
                              ? (k + 1) * clusterBytes
                              : std::min<std::int64_t>(walked.size, (k + 1) * clusterBytes);
      if (!walked.directory && k + 1 == needed) break;
      const std::optional<int> next = fat_.Entry(cluster);
      if (!next) {
        walked.chain = ChainEnd::kFatUnknown;
        break;
      }
      // The normal end for a directory. A file gets here only while it still needs clusters, so
      // its chain is too short.
      if (*next >= kFirstEndEntry) {
        if (!walked.directory) walked.chain = ChainEnd::kBroken;
        break;
      }
      cluster = *next;
    }
    if (walked.directory) walked.size = std::uint32_t(walked.knownBytes);
  }

  Layout layout_;
  SectorSource& source_;
  FatTable fat_;
  std::vector<int> owner_;  // per cluster, the entry it was given to
  DirectoryWalk walk_;
};

}  // namespace

// Climbs from the entry to the root, then joins the names in reverse. The root adds no name of its
// own.
std::string DirectoryWalk::PathOf(int entry) const {
  if (entry <= 0) return "/";
  std::vector<int> chain;
  for (int at = entry; at > 0; at = entries[at].parent)
    chain.push_back(at);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    path += "/" + entries[*it].name;
  return path;
}

DirectoryWalk WalkDirectories(const Layout& layout, SectorSource& source, int firstCopy) {
  return Walker(layout, source, firstCopy).Run();
}

// Sectors past a file's end keep -1 although their cluster is taken, because FollowChain did not
// list them.
std::vector<int> SectorOwners(const DirectoryWalk& walk) {
  std::vector<int> owners(std::size_t(walk.layout.diskSectors), -1);
  for (std::size_t i = 0; i < walk.entries.size(); ++i)
    for (const int sector : walk.entries[i].sectors)
      owners[sector - 1] = int(i);
  return owners;
}

}  // namespace sx::disk
