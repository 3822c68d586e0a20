// Chains that the tools never make but a damaged or edited disk may hold, cut at the end of a
// disk's first sectors: a file whose chain leaves them and comes back, a chain longer than its
// file, a directory whose part after the end holds an entry. fsck.fat judges the result.
#include "disk/chain_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "disk/directory_walk.h"
#include "disk/layout.h"
#include "support/mtools_image.h"

namespace sx::disk {
namespace {

// Clusters 2..68 of the standard layout (sectors 34..100) lie inside.
constexpr int kLastSector = 100;
constexpr int kEnd = 0xFFF;

class HandMadeDisk {
 public:
  explicit HandMadeDisk(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  void Link(int cluster, int next) {
    for (int copy = 0; copy < 2; ++copy) {
      std::uint8_t* at =
          bytes_.data() +
          (kStandardLayout.FirstFatSector(copy) - 1) * disk::kGeometry1440.sectorBytes +
          cluster * 3 / 2;
      if (cluster % 2 == 0) {
        at[0] = std::uint8_t(next);
        at[1] = std::uint8_t((at[1] & 0xF0) | (next >> 8 & 0x0F));
      } else {
        at[0] = std::uint8_t((at[0] & 0x0F) | (next << 4 & 0xF0));
        at[1] = std::uint8_t(next >> 4);
      }
    }
  }
  void Chain(std::initializer_list<int> clusters) {
    for (auto it = clusters.begin(); it != clusters.end(); ++it)
      Link(*it, it + 1 == clusters.end() ? kEnd : *(it + 1));
  }
  // Entry `index` of directory sector `sector`: an 11-byte 8.3 name as stored.
  void Entry(int sector, int index, const char* name, std::uint8_t attributes, int cluster,
             std::uint32_t size) {
    std::uint8_t* at = bytes_.data() + (sector - 1) * disk::kGeometry1440.sectorBytes + index * 32;
    std::fill(at, at + 32, 0);
    std::copy(name, name + 11, at);
    at[11] = attributes;
    at[26] = std::uint8_t(cluster);
    at[27] = std::uint8_t(cluster >> 8);
    for (int i = 0; i < 4; ++i)
      at[28 + i] = std::uint8_t(size >> (8 * i));
  }
  void Apply(const ChainCut& cut) {
    for (const auto& [sector, bytes] : cut.directorySectors)
      std::copy(bytes.begin(), bytes.end(),
                bytes_.begin() + (sector - 1) * disk::kGeometry1440.sectorBytes);
    for (const ClusterEntry& change : cut.fatEntries)
      Link(change.cluster, change.entry);
  }
  // What a load of the first sectors leaves: clusters beyond free, another disk's bytes there.
  void LoseEverythingBeyond() {
    for (int cluster = kStandardLayout.ClusterOfSector(kLastSector) + 1;
         cluster <= kStandardLayout.LastCluster(); ++cluster)
      Link(cluster, 0);
    std::fill(bytes_.begin() + kLastSector * disk::kGeometry1440.sectorBytes, bytes_.end(),
              std::uint8_t{0xF6});
  }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

int SectorOf(int cluster) {
  return kStandardLayout.FirstSectorOfCluster(cluster);
}

TEST(ChainCut, ChainsLeavingAndComingBackAreCutWhereTheyFirstLeave) {
  if (!testing::ToolsInstalled({"mkfs.fat", "fsck.fat"})) GTEST_SKIP() << "dosfstools missing";
  testing::MtoolsImage image;
  std::string error;
  ASSERT_TRUE(image.Run("mkfs.fat -C -i 12345678 {IMG} 1440", &error)) << error;
  HandMadeDisk disk(image.Bytes());
  const int root = kStandardLayout.FirstRootSector();
  disk.Entry(root, 0, "OUTBACK BIN", 0x20, 10, 4 * 512);
  disk.Chain({10, 11, 200, 12});
  disk.Entry(root, 1, "LONGCHN BIN", 0x20, 20, 512);
  disk.Chain({20, 300});
  disk.Entry(root, 2, "DIR        ", 0x10, 30, 0);
  disk.Chain({30, 250, 31});
  disk.Entry(SectorOf(30), 0, ".          ", 0x10, 30, 0);
  disk.Entry(SectorOf(30), 1, "..         ", 0x10, 0, 0);
  // Deleted entries fill the directory's first cluster, so its entries go on in the next.
  for (int i = 2; i < 16; ++i)
    disk.Entry(SectorOf(30), i, "\xE5ONE    TXT", 0x20, 0, 0);
  disk.Entry(SectorOf(31), 0, "INNER   BIN", 0x20, 32, 100);
  disk.Chain({32});

  // What the disk holds: its first sectors; nothing beyond.
  SectorConditions conditions;
  for (int n = 1; n <= disk::kGeometry1440.Sectors(); ++n)
    conditions[n] = n <= kLastSector ? SectorCondition::kRead : SectorCondition::kNotRead;
  {
    ImageSectorSource source(disk.Bytes(), &conditions);
    disk.Apply(CutChainsBeyond(kStandardLayout, source, kLastSector));
  }
  disk.LoseEverythingBeyond();

  std::ofstream(image.Path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(disk.Bytes().data()),
             std::streamsize(disk.Bytes().size()));
  const testing::ToolRun fsck = testing::RunShell("fsck.fat -n '" + image.Path() + "'");
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;

  ImageSectorSource after(disk.Bytes());
  const DirectoryWalk walk = WalkDirectories(kStandardLayout, after);
  std::map<std::string, const WalkedEntry*> byPath;
  for (std::size_t i = 1; i < walk.entries.size(); ++i)
    byPath[walk.PathOf(int(i))] = &walk.entries[i];
  ASSERT_EQ(byPath.size(), 3u);
  ASSERT_TRUE(byPath.count("/OUTBACK.BIN") && byPath.count("/LONGCHN.BIN") && byPath.count("/DIR"));
  EXPECT_EQ(byPath["/OUTBACK.BIN"]->size, 1024u);
  EXPECT_EQ(byPath["/OUTBACK.BIN"]->sectors, (std::vector<int>{SectorOf(10), SectorOf(11)}));
  EXPECT_EQ(byPath["/LONGCHN.BIN"]->size, 512u);
  EXPECT_EQ(byPath["/DIR"]->sectors, (std::vector<int>{SectorOf(30)}));
}

}  // namespace
}  // namespace sx::disk
