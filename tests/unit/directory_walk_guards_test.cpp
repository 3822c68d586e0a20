// The directory walk on a hand-made broken file system: loops, cross-links, links to free, bad
// or missing clusters, chains that end early, directories that contain themselves, and nesting
// deeper than the walk opens. Every case must end, and say how far each chain was known.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "disk/directory_walk.h"

namespace sx::disk {
namespace {

constexpr Layout kLayout = kStandardLayout;

// A zeroed 1.44 MB image that a test breaks by hand. A cluster counts as free until Link gives it
// a value, and neither Link nor Entry checks that what it writes makes sense.
class BrokenDisk {
 public:
  BrokenDisk() : image_(std::size_t(disk::kGeometry1440.Bytes()), 0) {}

  // Packs a 12-bit value into each FAT copy. Two entries share three bytes, so the middle one is
  // masked to keep the neighbour's half: Link(2, 3) writes byte 3 and the low half of byte 4, then
  // Link(3, 2) writes the high half of byte 4 and byte 5.
  void Link(int cluster, int value) {
    for (int copy = 0; copy < kLayout.fatCount; ++copy) {
      std::uint8_t* fat = Sector(kLayout.FirstFatSector(copy));
      const int at = cluster * 3 / 2;
      if (cluster % 2 == 0) {
        fat[at] = std::uint8_t(value);
        fat[at + 1] = std::uint8_t((fat[at + 1] & 0xF0) | (value >> 8 & 0x0F));
      } else {
        fat[at] = std::uint8_t((fat[at] & 0x0F) | (value << 4 & 0xF0));
        fat[at + 1] = std::uint8_t(value >> 4);
      }
    }
  }
  // Entry `slot` of the directory whose first sector is `sector`.
  void Entry(int sector, int slot, const char (&name11)[12], bool directory, int cluster,
             std::uint32_t size) {
    // A slot is 32 bytes, 16 to a sector, with cluster and size stored low byte first. The
    // parameter's array length makes the compiler refuse a literal that is not exactly 11
    // characters.
    std::uint8_t* entry = Sector(sector) + slot * 32;
    std::memcpy(entry, name11, 11);
    entry[11] = directory ? 0x10 : 0x20;
    entry[26] = std::uint8_t(cluster);
    entry[27] = std::uint8_t(cluster >> 8);
    for (int i = 0; i < 4; ++i)
      entry[28 + i] = std::uint8_t(size >> (8 * i));
  }
  std::uint8_t* Sector(int sector) {
    return image_.data() + (sector - 1) * disk::kGeometry1440.sectorBytes;
  }
  // Reads the image as it stands at the call, so links and entries have to be made first.
  DirectoryWalk Walk() {
    ImageSectorSource source(image_);
    return WalkDirectories(kLayout, source);
  }

 private:
  std::vector<std::uint8_t> image_;
};

int SectorOf(int cluster) {
  return kLayout.FirstSectorOfCluster(cluster);
}

TEST(DirectoryWalkGuards, EveryBrokenChainEndsWithWhatWasKnown) {
  BrokenDisk disk;
  const int root = kLayout.FirstRootSector();
  // A cluster met before ends a chain. LOOP wants five clusters, takes 2 and 3, then meets 2
  // again, which leaves 1024 known bytes. CROSS comes later in the directory, so its first cluster
  // is already taken and nothing of it is known.
  disk.Entry(root, 0, "LOOP    BIN", false, 2, 5 * 512);  // 2 -> 3 -> 2
  disk.Link(2, 3);
  disk.Link(3, 2);
  disk.Entry(root, 1, "CROSS   BIN", false, 3, 2 * 512);  // starts inside LOOP's chain
  // The cluster whose link is broken still counts: FREE knows the 512 bytes of cluster 5, though
  // nothing can follow it.
  disk.Entry(root, 2, "FREE    BIN", false, 5, 3 * 512);  // 5 -> free
  disk.Link(5, 0);
  disk.Entry(root, 3, "SHORT   BIN", false, 6, 3 * 512);  // 6 -> end
  disk.Link(6, 0xFFF);
  disk.Entry(root, 4, "BADLINK BIN", false, 7, 2 * 512);  // 7 -> bad mark
  disk.Link(7, 0xFF7);
  disk.Entry(root, 5, "FAR     BIN", false, 4000, 512);   // past the last cluster
  disk.Entry(root, 6, "PAST    BIN", false, 8, 2 * 512);  // 8 -> 2849
  disk.Link(8, kLayout.LastCluster() + 1);
  disk.Entry(root, 7, "NOCLUS  BIN", false, 0, 100);  // bytes but no cluster
  disk.Entry(root, 8, "EMPTY   BIN", false, 0, 0);
  disk.Entry(root, 9, "LAST    BIN", false, 9, 512);  // one cluster: its entry is not needed
  disk.Link(9, 0);

  const DirectoryWalk walk = disk.Walk();
  struct Expected {
    ChainEnd chain;
    std::int64_t knownBytes;
    std::vector<int> sectors;
  };
  const std::map<std::string, Expected> expected{
      {"/LOOP.BIN", {ChainEnd::kCrossLinked, 1024, {SectorOf(2), SectorOf(3)}}},
      {"/CROSS.BIN", {ChainEnd::kCrossLinked, 0, {}}},
      {"/FREE.BIN", {ChainEnd::kBroken, 512, {SectorOf(5)}}},
      {"/SHORT.BIN", {ChainEnd::kBroken, 512, {SectorOf(6)}}},
      {"/BADLINK.BIN", {ChainEnd::kBroken, 512, {SectorOf(7)}}},
      {"/FAR.BIN", {ChainEnd::kBroken, 0, {}}},
      {"/PAST.BIN", {ChainEnd::kBroken, 512, {SectorOf(8)}}},
      {"/NOCLUS.BIN", {ChainEnd::kBroken, 0, {}}},
      {"/EMPTY.BIN", {ChainEnd::kComplete, 0, {}}},
      {"/LAST.BIN", {ChainEnd::kComplete, 512, {SectorOf(9)}}},
  };
  // The ten files plus entry 0, which is none of them, make 11; the loop therefore starts at 1.
  ASSERT_EQ(walk.entries.size(), expected.size() + 1);
  for (std::size_t i = 1; i < walk.entries.size(); ++i) {
    const std::string path = walk.PathOf(int(i));
    // Stops the test on an unknown path before at() would throw.
    ASSERT_TRUE(expected.count(path)) << path;
    const Expected& want = expected.at(path);
    EXPECT_EQ(walk.entries[i].chain, want.chain) << path;
    EXPECT_EQ(walk.entries[i].knownBytes, want.knownBytes) << path;
    EXPECT_EQ(walk.entries[i].sectors, want.sectors) << path;
  }
}

TEST(DirectoryWalkGuards, DirectoriesThatHoldThemselvesOrTheirParentEnd) {
  BrokenDisk disk;
  const int root = kLayout.FirstRootSector();
  // Directories carry size 0 here, so their chains are followed by the FAT links alone and not cut
  // short by a size as a file's is.
  disk.Entry(root, 0, "A          ", true, 2, 0);
  disk.Link(2, 0xFFF);
  disk.Entry(SectorOf(2), 0, "SELF       ", true, 2, 0);  // A holds itself
  disk.Entry(SectorOf(2), 1, "B          ", true, 3, 0);
  disk.Link(3, 3);                                        // B's chain loops onto itself
  disk.Entry(SectorOf(3), 0, "UP         ", true, 2, 0);  // and holds A again
  disk.Entry(SectorOf(3), 1, "F       TXT", false, 4, 10);
  disk.Link(4, 0xFFF);

  const DirectoryWalk walk = disk.Walk();
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < walk.entries.size(); ++i)
    paths.push_back(walk.PathOf(int(i)));
  // SELF and UP are listed but not opened, because A's cluster is already taken; opening them
  // would make the paths grow without end. B's single cluster is read before its loop ends the
  // chain, so UP and F.TXT still appear.
  EXPECT_EQ(paths, (std::vector<std::string>{"/A", "/A/SELF", "/A/B", "/A/B/UP", "/A/B/F.TXT"}));
  EXPECT_EQ(walk.entries[2].chain, ChainEnd::kCrossLinked);  // SELF
  EXPECT_EQ(walk.entries[3].chain, ChainEnd::kCrossLinked);  // B, after its one cluster
  EXPECT_EQ(walk.entries[3].sectors, std::vector<int>{SectorOf(3)});
  EXPECT_EQ(walk.entries[5].sectors, std::vector<int>{SectorOf(4)});
}

TEST(DirectoryWalkGuards, NestingDeeperThanTheLimitIsListedButNotOpened) {
  BrokenDisk disk;
  disk.Entry(kLayout.FirstRootSector(), 0, "D          ", true, 2, 0);
  // Five levels past the limit, so the walk has to stop by itself while there are still valid
  // directories below.
  const int levels = kMaxDirectoryDepth + 5;
  for (int level = 0; level < levels; ++level) {
    disk.Link(2 + level, 0xFFF);
    disk.Entry(SectorOf(2 + level), 0, "D          ", true, 3 + level, 0);
  }
  const DirectoryWalk walk = disk.Walk();
  EXPECT_EQ(walk.entries.size(), std::size_t(kMaxDirectoryDepth) + 1);
  ASSERT_EQ(walk.directoriesTooDeep.size(), 1u);
  // The D at index n is nested n deep, so this is the last one listed and the first one too deep
  // to open.
  EXPECT_EQ(walk.directoriesTooDeep[0], kMaxDirectoryDepth);
}

}  // namespace
}  // namespace sx::disk
