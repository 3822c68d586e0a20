// QUICK FORMAT after a disk change starts from an empty disk's map: the bad marks of the disk
// that was in the drive before are never written onto the new one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/binary_runner.h"

namespace sx::testing {
namespace {

constexpr int kDiskBytes = 1474560;
constexpr int kMarkedCluster = 100;  // sector 132
constexpr int kMarkedSector = kMarkedCluster + 32;

// A blank FAT12 disk whose FATs (both copies) mark one cluster bad; its boot sector's parameter
// block declares the standard layout.
std::string DiskWithBadCluster() {
  std::string disk(kDiskBytes, '\0');
  const unsigned char parameters[] = {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0,
                                      0x00, 0x40, 0x0B, 0xF0, 0x09, 0x00};
  for (std::size_t i = 0; i < sizeof parameters; ++i)
    disk[11 + i] = static_cast<char>(parameters[i]);
  for (int copy = 0; copy < 2; ++copy) {
    std::size_t fat = 512 + static_cast<std::size_t>(copy) * 9 * 512;
    disk[fat] = '\xF0';
    disk[fat + 1] = '\xFF';
    disk[fat + 2] = '\xFF';
    // Entry 100 (even): low byte at 150, high nibble in the low half of byte 151.
    std::size_t at = fat + kMarkedCluster * 3 / 2;
    disk[at] = '\xF7';
    disk[at + 1] = static_cast<char>((disk[at + 1] & 0xF0) | 0x0F);
  }
  return disk;
}

TEST(QuickFormatAfterDiskChange, DoesNotCarryTheOldDisksBadMarks) {
  TempDir dir;
  dir.Write("marked.img", DiskWithBadCluster());
  std::string clean(kDiskBytes, '\0');
  dir.Write("clean.img", clean);
  // Waits keep each step out of the previous one's yields.
  dir.Write("s.txt",
            "click 240 296\n"  // disk button: the marked disk's FAT into the map
            "wait 2000\n"
            "dump before.txt\n"
            "disk change clean.img\n"
            "wait 100\n"
            "click 290 338\n"  // FORMAT tab
            "click 185 348\n"  // QUICK FORMAT
            "answer OK\n"      // the blank disk has no FAT whose marks could be kept
            "move 290 300\nwait 1000\nclick 290 300\nwaitidle\n"
            "dump after.txt\n");
  RunResult r =
      RunSectorix({"--sim", "marked.img", "--speed", "0", "--script", "s.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(DumpField(dir.Read("before.txt"), "SectorArea")[kMarkedSector - 1], '7');
  std::string after = DumpField(dir.Read("after.txt"), "FormatOptions");
  EXPECT_EQ(after.substr(0, 4), "0 -1");  // the quick format ran
  // The reload after the format read the new disk's FAT: the old mark is not on it.
  EXPECT_EQ(DumpField(dir.Read("after.txt"), "SectorArea")[kMarkedSector - 1], '3');
}

}  // namespace
}  // namespace sx::testing
