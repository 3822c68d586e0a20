// The demo disk is a FAT12 volume the standard tools read as we built it.
#include "disk/demo_disk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/binary_runner.h"

namespace sx::demo {
namespace {

std::string Capture(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(DemoDisk, IsDeterministicAndReadByFsckAndMtools) {
  std::vector<std::uint8_t> disk = BuildDemoDisk();
  ASSERT_EQ(disk.size(), 1474560u);
  EXPECT_EQ(disk, BuildDemoDisk());
  if (std::system("command -v fsck.fat >/dev/null && command -v mdir >/dev/null") != 0)
    GTEST_SKIP() << "dosfstools or mtools missing";
  testing::TempDir dir;
  std::string image = dir.File("demo.img");
  std::ofstream(image, std::ios::binary)
      .write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size()));
  std::string listing = Capture("MTOOLS_SKIP_CHECK=1 mdir -b -i " + image + " ::/ 2>&1");
  for (const char* name : {"README.TXT", "DISKLOG.TXT", "FLOPPY.BMP"})
    EXPECT_NE(listing.find(name), std::string::npos) << listing;
  std::string readme = Capture("MTOOLS_SKIP_CHECK=1 mtype -i " + image + " ::/README.TXT");
  EXPECT_NE(readme.find("SECTORIX DEMO DISK"), std::string::npos) << readme;
  // fsck finds the volume consistent, the boot sector's "no label" included.
  std::string fsck = Capture("fsck.fat -n " + image + " 2>&1; echo \"exit $?\"");
  EXPECT_NE(fsck.find("\nexit 0\n"), std::string::npos) << fsck;
  EXPECT_EQ(fsck.find("Label"), std::string::npos) << fsck;
}

TEST(DemoDisk, ScanFindsTheWornPlaces) {
  testing::TempDir dir;
  dir.Write("scan.txt", "move 290 300\nwait 700\nclick 290 300\nwaitidle\ndump after.txt\n");
  testing::RunResult r =
      testing::RunSectorix({"--demo", "--speed", "0", "--script", "scan.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string tests = testing::DumpField(dir.Read("after.txt"), "SectorTest");
  ASSERT_EQ(tests.size(), 2880u);
  // Whole-side reads: the sides holding the weak and the bad sectors fail, the rest reads good.
  EXPECT_EQ(tests[kWeakSector - 1], '3');
  EXPECT_EQ(tests[kBadUsedSector - 1], '3');
  EXPECT_EQ(tests[kBadFreeSector - 1], '3');
  EXPECT_EQ(tests[0], '2');
  EXPECT_EQ(tests[2879], '2');
}

TEST(DemoDisk, AFaultPlanTakesThePlaceOfTheDemosOwnFaults) {
  testing::TempDir dir;
  dir.Write("plan.txt", "bad 100\n");
  dir.Write("scan.txt", "move 290 300\nwait 700\nclick 290 300\nwaitidle\ndump after.txt\n");
  testing::RunResult r = testing::RunSectorix(
      {"--demo", "--faults", "plan.txt", "--speed", "0", "--script", "scan.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string tests = testing::DumpField(dir.Read("after.txt"), "SectorTest");
  ASSERT_EQ(tests.size(), 2880u);
  // Only the plan's sector fails (its whole side, read at once); the demo's own read good.
  EXPECT_EQ(tests[100 - 1], '3');
  for (int sector : {kWeakSector, kBadUsedSector, kBadFreeSector})
    EXPECT_EQ(tests[static_cast<std::size_t>(sector - 1)], '2') << "sector " << sector;
}

}  // namespace
}  // namespace sx::demo
