// The repair SCAN of the real binary over disks of other FAT12 layouts and over disks without a
// FAT12, on the simulated floppy drive and on the same disk played as a USB drive (--sim-usb).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

// "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK": read, mark bad, jump bad, keep in memory.
constexpr ClientPoint kScanRepairPreset = Panel(130, 46);
constexpr int kBadSector = 60 * 36 + 5;

int Word(const Image& disk, std::size_t at) {
  return static_cast<unsigned char>(disk[at]) | static_cast<unsigned char>(disk[at + 1]) << 8;
}

int Entry(const Image& disk, int copy, int cluster) {
  const std::size_t fat = static_cast<std::size_t>(Word(disk, 14) + copy * Word(disk, 22)) * 512;
  const std::size_t j = fat + static_cast<std::size_t>(cluster) * 3 / 2;
  const int pair = Word(disk, j);
  return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

// The cluster holding sector n (1-based) by the boot sector's fields.
int ClusterOf(const Image& disk, int n) {
  const int firstData = Word(disk, 14) + disk[16] * Word(disk, 22) + Word(disk, 17) * 32 / 512;
  return (n - 1 - firstData) / static_cast<unsigned char>(disk[13]) + 2;
}

struct ScanRun {
  RunResult result;
  Image after;
  std::vector<Request> trace;
};

ScanRun RepairScan(const Image& disk, bool usb, const std::string& answers) {
  TempDir dir;
  dir.Write("disk.img", disk);
  dir.Write("plan.txt", "bad " + std::to_string(kBadSector) + "\n");
  dir.Write("script.txt", answers + Click(kScanRepairPreset) + PressGo() + "waitidle\n");
  std::vector<std::string> args = {"--sim", "disk.img", "--faults",  "plan.txt", "--speed",
                                   "0",     "--trace",  "trace.txt", "--script", "script.txt"};
  if (usb) args.push_back("--sim-usb");
  ScanRun run;
  run.result = RunSectorix(args, dir.Path());
  run.after = dir.Read("disk.img");
  run.trace = ParseTrace(dir.Read("trace.txt"));
  return run;
}

Image MadeBy(const std::string& command) {
  TempDir dir;
  const std::string img = dir.File("disk.img");
  std::string withPath = command;
  withPath.replace(withPath.find("IMG"), 3, "'" + img + "'");
  Capture(withPath + " && printf 'hello from a file' > '" + dir.File("HELLO.TXT") +
          "' && MTOOLS_SKIP_CHECK=1 mcopy -i '" + img + "' '" + dir.File("HELLO.TXT") + "' ::");
  return dir.Read("disk.img");
}

TEST(LayoutsOnBothDrives, RepairScanMarksTheClusterInEveryCopyOfOtherLayouts) {
  if (!HaveFatTools()) GTEST_SKIP() << "dosfstools or mtools missing";
  for (const char* format :
       {"mkfs.fat -C -i 12345678 -s 2 IMG 1440", "mkfs.fat -C -i 12345678 -f 1 -R 4 IMG 1440"}) {
    const Image disk = MadeBy(format);
    ASSERT_EQ(disk.size(), 1474560u) << format;
    const int cluster = ClusterOf(disk, kBadSector);
    ASSERT_EQ(Entry(disk, 0, cluster), 0) << format;
    for (bool usb : {false, true}) {
      SCOPED_TRACE(std::string(format) + (usb ? " on --sim-usb" : " on the floppy drive"));
      const ScanRun run = RepairScan(disk, usb, "");
      ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.result.out;
      for (int copy = 0; copy < disk[16]; ++copy)
        EXPECT_EQ(Entry(run.after, copy, cluster), 0xFF7) << copy;
      TempDir dir;
      dir.Write("after.img", run.after);
      EXPECT_EQ(FsckFindings(dir.File("after.img")), "");
      EXPECT_EQ(
          Capture("MTOOLS_SKIP_CHECK=1 mtype -i '" + dir.File("after.img") + "' ::/HELLO.TXT"),
          "hello from a file");
    }
  }
}

TEST(LayoutsOnBothDrives, RepairScanWritesNothingOntoADiskWithoutAFat12) {
  std::ifstream in("/usr/lib/grub-rescue/grub-rescue-floppy.img", std::ios::binary);
  std::string grub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(grub.empty());
  grub.resize(1474560, '\0');
  for (bool usb : {false, true}) {
    SCOPED_TRACE(usb ? "--sim-usb" : "floppy drive");
    const ScanRun run = RepairScan(grub, usb, "answer OK\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.result.out;
    EXPECT_NE(run.result.out.find("This disk has no FAT12 file system that Sectorix knows."),
              std::string::npos)
        << run.result.out;
    EXPECT_TRUE(std::none_of(run.trace.begin(), run.trace.end(), [](const Request& r) {
      return r.function == kFnWrite || r.function == kFnFormat;
    }));
    EXPECT_TRUE(std::any_of(run.trace.begin(), run.trace.end(),
                            [](const Request& r) { return r.Covers(kBadSector) && r.status; }));
    EXPECT_TRUE(run.after == grub);
  }
}

}  // namespace
}  // namespace sx::testing::matrix
