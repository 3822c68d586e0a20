// The FAT12 layout read from boot sectors that mkfs.fat and mformat wrote, boot sectors that
// describe no FAT12 layout of this disk, and the sector number / position conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/boot_sector.h"
#include "disk/disk_format.h"
#include "disk/layout.h"
#include "support/engine_harness.h"

namespace sx::disk {
namespace {

using sx::testing::EngineTempDir;
using sx::testing::ReadEngineFile;
using sx::testing::RunEngineCommand;

// The boot sector a formatting command (with IMG in place of the image's path) writes.
std::vector<std::uint8_t> BootSectorMadeBy(const std::string& command) {
  // The image lives in a directory of this call's own, so the commands, which create their file,
  // do not meet an earlier one.
  EngineTempDir dir;
  const std::string image = dir.Path("disk.img");
  std::string withPath = command;
  // The command must contain IMG, since replace throws when find comes back with npos. The quotes
  // keep a path with blanks as one word for the shell.
  withPath.replace(withPath.find("IMG"), 3, "'" + image + "'");
  std::string output;
  EXPECT_EQ(RunEngineCommand(withPath, &output), 0) << withPath << "\n" << output;
  std::vector<std::uint8_t> bytes = ReadEngineFile(image);
  // Cuts the image to its first sector. An image shorter than that is padded with zeros, so the
  // result has full length even after a failed command.
  bytes.resize(disk::kGeometry1440.sectorBytes);
  return bytes;
}

struct MadeLayout {
  const char* command;
  Layout layout;  // sectors a cluster, reserved, FATs, sectors a FAT, root entries
};

TEST(LayoutReading, LayoutsMadeByTheFormattingTools) {
  // The tools count the root directory differently: mkfs.fat -r takes entries, mformat -r takes
  // sectors of 16 entries, so -r 112 and -r 7 both give 112. Two sectors a cluster need a smaller
  // FAT: 1427 clusters and the two reserved entries take 1429 * 1.5 bytes, 2144 rounded up, which
  // is 5 sectors.
  const MadeLayout cases[] = {
      {"mkfs.fat -C IMG 1440", kStandardLayout},
      {"mkfs.fat -C -s 2 IMG 1440", {2, 1, 2, 5, 224}},
      {"mkfs.fat -C -f 1 IMG 1440", {1, 1, 1, 9, 224}},
      {"mkfs.fat -C -r 112 IMG 1440", {1, 1, 2, 9, 112}},
      {"mkfs.fat -C -R 4 IMG 1440", {1, 4, 2, 9, 224}},
      {"mkfs.fat -C -s 4 -f 1 -r 64 -R 2 IMG 1440", {4, 2, 1, 3, 64}},
      {"mformat -C -f 1440 -i IMG ::", kStandardLayout},
      {"mformat -C -f 1440 -c 2 -i IMG ::", {2, 1, 2, 5, 224}},
      {"mformat -C -f 1440 -r 7 -i IMG ::", {1, 1, 2, 9, 112}},
  };
  for (const MadeLayout& c : cases) {
    const std::optional<Layout> read = ReadLayout(BootSectorMadeBy(c.command), disk::kGeometry1440);
    ASSERT_TRUE(read.has_value()) << c.command;
    EXPECT_EQ(*read, c.layout) << c.command << ": " << read->sectorsPerCluster << " "
                               << read->reservedSectors << " " << read->fatCount << " "
                               << read->sectorsPerFat << " " << read->rootEntries;
  }
  // The boot sector the program builds itself must read back as the standard layout too.
  EXPECT_EQ(ReadLayout(BuildBootSector(0x12345678u), disk::kGeometry1440), kStandardLayout);
}

// The layout each format is given when the program formats it is the one the formatting tools
// write for that disk, and the table's lookups find each format by its size and geometry.
TEST(LayoutReading, EachFormatsStandardLayoutIsTheFormattingToolsOwn) {
  const struct {
    DiskFormat format;
    const char* command;
    long long imageBytes;
    const char* words;
  } cases[] = {
      {DiskFormat::k720, "mformat -C -f 720 -i IMG ::", 737280, "720 KB, 9 sectors a side"},
      {DiskFormat::k1440, "mformat -C -f 1440 -i IMG ::", 1474560, "1.44 MB, 18 sectors a side"},
      {DiskFormat::k1680, "mkfs.fat -C -g 2/21 -s 4 -r 16 -M 0xF0 IMG 1680", 1720320,
       "1.68 MB DMF, 21 sectors a side"},
      {DiskFormat::k2880, "mformat -C -f 2880 -i IMG ::", 2949120, "2.88 MB, 36 sectors a side"},
  };
  // All lookups must lead back to the same format, whichever fact they start from. For k1680, 80
  // tracks * 2 heads * 21 sectors is 3360 sectors, and 3360 * 512 is the 1720320 bytes of the row.
  for (const auto& c : cases) {
    const FormatFacts& facts = FactsOf(c.format);
    const std::optional<Layout> read = ReadLayout(BootSectorMadeBy(c.command), facts.geometry);
    ASSERT_TRUE(read.has_value()) << c.command;
    EXPECT_EQ(*read, facts.standardLayout) << c.command;
    EXPECT_EQ(facts.geometry.Bytes(), c.imageBytes) << facts.name;
    EXPECT_EQ(FormatOfImageBytes(c.imageBytes), c.format) << facts.name;
    EXPECT_EQ(FormatOfGeometry(facts.geometry), c.format) << facts.name;
    EXPECT_EQ(FormatOfSizeOption(facts.sizeOption), c.format) << facts.name;
    EXPECT_EQ(DescribeFormat(c.format), c.words);
  }
  // Sizes must match exactly: one sector more than a 1.44 MB image is no known format. A geometry
  // outside the table is still described, by its sectors a side.
  EXPECT_EQ(FormatOfImageBytes(1474560 + 512), std::nullopt);
  EXPECT_EQ(FormatOfSizeOption(1200), std::nullopt);
  EXPECT_EQ(DescribeGeometry(Geometry{80, 2, 10, 512}), "10 sectors a side");
}

// Stores a 16-bit field low byte first, the byte order of the parameter block: 2880 (0x0B40)
// becomes 0x40, 0x0B. The vector must reach at + 1.
void PutWord(std::vector<std::uint8_t>& b, std::size_t at, int value) {
  b[at] = static_cast<std::uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Each block that is no FAT12 layout of this disk is refused with the rule it breaks.
TEST(LayoutReading, ParameterBlocksOfNoFat12LayoutOfThisDiskAreRefusedWithTheReason) {
  const std::vector<std::uint8_t> good = BootSectorMadeBy("mkfs.fat -C IMG 1440");
  // The marker text shows that a successful read leaves the caller's reason as it was.
  std::string why = "untouched";
  ASSERT_TRUE(ReadLayout(good, disk::kGeometry1440, &why).has_value());
  EXPECT_EQ(why, "untouched");
  struct Patch {
    const char* what;
    std::size_t at;
    int value;
    bool word;
    const char* reason;
  };
  // Each patch breaks one field of a good block, so the reason names that rule. With FATs of 8
  // sectors the system area is 1 + 2 * 8 + 14 = 31, leaving 2849 clusters; their 2851 entries need
  // 4277 bytes and 8 sectors hold 4096. With 1500 the area is 1 + 3000 + 14 = 3015 sectors, more
  // than the disk has.
  const Patch patches[] = {
      {"1024 bytes a sector", 11, 1024, true, "bytes per sector is 1024"},
      {"256 bytes a sector", 11, 256, true, "bytes per sector is 256"},
      {"3 sectors a cluster", 13, 3, false, "sectors per cluster is 3"},
      {"no sectors a cluster", 13, 0, false, "sectors per cluster is 0"},
      {"no reserved sector", 14, 0, true, "reserved sectors is 0"},
      {"no FAT", 16, 0, false, "number of FATs is 0"},
      {"three FATs", 16, 3, false, "number of FATs is 3"},
      {"root entries not a multiple of 16", 17, 220, true,
       "root directory of 220 entries, not a multiple of 16"},
      {"no root directory", 17, 0, true, "root directory of 0 entries"},
      {"a 720 KB disk", 19, 1440, true, "total sectors is 1440, not 2880"},
      {"a 2.88 MB disk", 19, 5760, true, "total sectors is 5760, not 2880"},
      {"no media descriptor", 21, 0x00, false, "media descriptor is 0x00"},
      {"a FAT too small for its clusters", 22, 8, true,
       "FAT of 8 sectors, too small for 2849 clusters"},
      {"no FAT sectors", 22, 0, true, "sectors per FAT is 0"},
      {"FATs past the end of the disk", 22, 1500, true,
       "system area of 3015 sectors leaves no room for a cluster"},
      {"reserved sectors leave no room for a cluster", 14, 2848, true,
       "system area of 2880 sectors leaves no room for a cluster"},
  };
  for (const Patch& p : patches) {
    std::vector<std::uint8_t> b = good;
    if (p.word)
      PutWord(b, p.at, p.value);
    else
      b[p.at] = static_cast<std::uint8_t>(p.value);
    // Cleared so that the reason of the previous row cannot pass for this one's.
    why.clear();
    EXPECT_FALSE(ReadLayout(b, disk::kGeometry1440, &why).has_value()) << p.what;
    EXPECT_EQ(why, p.reason) << p.what;
    EXPECT_FALSE(ReadLayout(b, disk::kGeometry1440).has_value())
        << p.what << ", asked without a reason";
  }

  // The largest reserved area that leaves one cluster.
  std::vector<std::uint8_t> oneCluster = good;
  // 2847 reserved sectors, 18 of FATs and 14 of root directory make 2879, one short of the disk's
  // 2880.
  PutWord(oneCluster, 14, 2847);
  ASSERT_TRUE(ReadLayout(oneCluster, disk::kGeometry1440).has_value());
  EXPECT_EQ(ReadLayout(oneCluster, disk::kGeometry1440)->ClusterCount(), 1);

  // The total in the 32-bit field is read when the 16-bit one is 0.
  std::vector<std::uint8_t> large = good;
  PutWord(large, 19, 0);
  // PutWord sets the low half of the 32-bit total, which is enough for 2880.
  PutWord(large, 32, disk::kGeometry1440.Sectors());
  EXPECT_EQ(ReadLayout(large, disk::kGeometry1440), kStandardLayout);
  PutWord(large, 32, 0);
  EXPECT_FALSE(ReadLayout(large, disk::kGeometry1440, &why).has_value());
  EXPECT_EQ(why, "total sectors is 0, not 2880");

  // A parameter block that names FAT16 (mkfs.fat does not make one at this size).
  std::vector<std::uint8_t> fat16 = good;
  std::memcpy(&fat16[54], "FAT16   ", 8);
  // At 12 sectors the FAT would hold 16-bit entries as well: 2841 clusters need 2843 * 2 = 5686
  // bytes of 6144. The refusal therefore comes from the type text and not from the FAT's size.
  PutWord(fat16, 22, 12);  // room for 16-bit entries
  EXPECT_FALSE(ReadLayout(fat16, disk::kGeometry1440, &why).has_value());
  EXPECT_EQ(why, "file system type is FAT16");

  // A sector of zeros, and one cut short of the parameter block.
  EXPECT_FALSE(ReadLayout(std::vector<std::uint8_t>(disk::kGeometry1440.sectorBytes, 0),
                          disk::kGeometry1440, &why)
                   .has_value());
  EXPECT_EQ(why, "bytes per sector is 0");
  // Forty bytes end before the type text at offset 54, so the length has to be checked before the
  // fields are read.
  EXPECT_FALSE(ReadLayout(std::span(good).first(40), disk::kGeometry1440, &why).has_value());
  EXPECT_EQ(why, "only 40 bytes, shorter than the parameter block");
}

TEST(LayoutAreas, StandardAndTwoSectorClusterLayouts) {
  // Sector numbers start at 1 and cluster numbers at 2, with 0 for a sector in no cluster. The
  // boot sector is 1, the FATs are 2..10 and 11..19, the root is 20..33, and sector 34 opens
  // cluster 2.
  const Layout& s = kStandardLayout;
  EXPECT_EQ(s.FirstFatSector(0), 2);
  EXPECT_EQ(s.FirstFatSector(1), 11);
  EXPECT_EQ(s.FirstRootSector(), 20);
  EXPECT_EQ(s.RootSectors(), 14);
  EXPECT_EQ(s.FirstDataSector(), 34);
  EXPECT_EQ(s.LastCluster(), 2848);
  EXPECT_EQ(s.ClusterOfSector(33), 0);
  EXPECT_EQ(s.ClusterOfSector(34), 2);
  EXPECT_EQ(s.ClusterOfSector(2880), 2848);
  EXPECT_EQ(s.FirstSectorOfCluster(2848), 2880);

  // mkfs.fat -s 2: boot, FATs 2..6 and 7..11, root 12..25, data from 26; the last sector (2880)
  // is left over after 1427 whole clusters.
  const Layout two{2, 1, 2, 5, 224};
  EXPECT_EQ(two.FirstFatSector(1), 7);
  EXPECT_EQ(two.FirstDataSector(), 26);
  EXPECT_EQ(two.ClusterCount(), 1427);
  EXPECT_EQ(two.ClusterOfSector(26), 2);
  EXPECT_EQ(two.ClusterOfSector(27), 2);
  EXPECT_EQ(two.ClusterOfSector(28), 3);
  EXPECT_EQ(two.ClusterOfSector(2879), 1428);
  EXPECT_EQ(two.ClusterOfSector(2880), 0);
  EXPECT_EQ(two.FirstSectorOfCluster(1428), 2878);
  // Both directions must agree: a sector lies within the two sectors that start at its cluster's
  // first. The skip covers sector 2880, the one left over.
  for (int n = two.FirstDataSector(); n <= disk::kGeometry1440.Sectors(); ++n) {
    const int c = two.ClusterOfSector(n);
    if (c == 0) continue;
    ASSERT_GE(n, two.FirstSectorOfCluster(c)) << n;
    ASSERT_LT(n, two.FirstSectorOfCluster(c) + two.sectorsPerCluster) << n;
  }
}

TEST(LayoutPositions, EverySectorNumberAndItsPosition) {
  // Walks the disk in numbering order, sector fastest, then head, then track, so a plain counter
  // gives the expected number. Block indexes are one lower, as they start at 0.
  int expected = 1;
  for (int track = 0; track < disk::kGeometry1440.tracks; ++track)
    for (int head = 0; head < disk::kGeometry1440.heads; ++head)
      for (int sector = 1; sector <= disk::kGeometry1440.sectorsPerSide; ++sector, ++expected) {
        ASSERT_EQ(disk::kGeometry1440.SectorNumberAt(track, head, sector), expected);
        ASSERT_EQ(disk::kGeometry1440.BlockIndexAt(track, head, sector), expected - 1);
        ASSERT_EQ(disk::kGeometry1440.PositionOfSector(expected),
                  (DiskPosition{track, head, sector}));
      }
  EXPECT_EQ(expected - 1, disk::kGeometry1440.Sectors());
  EXPECT_EQ(disk::kGeometry1440.PositionOfSector(19), (DiskPosition{0, 1, 1}));
  // A track far beyond the disk shows that the index is computed in 64 bits: (1000000000 * 2 + 1)
  // * 18 + 17 = 36000000035 does not fit in 32.
  EXPECT_EQ(disk::kGeometry1440.BlockIndexAt(1000000000, 1, 18), 36000000035);
}

}  // namespace
}  // namespace sx::disk
