// The real binary over disks of other FAT12 layouts and over disks without a FAT12, on the
// simulated floppy drive and on the same disk played as a USB drive (--sim-usb): the repair
// SCAN, and SAVE, export and LOAD onto a disk the program formatted.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/engine_harness.h"
#include "support/fat_layout_cases.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

// "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK": read, mark bad, jump bad, keep in memory.
constexpr ClientPoint kScanRepairPreset = Panel(130, 46);
// Sector 2165, counted from 1: with 36 sectors per cylinder it is the fifth sector on side 0 of
// cylinder 60, deep in the data area.
constexpr int kBadSector = 60 * 36 + 5;

// Reads a little-endian 16-bit field. The casts keep a byte of 0x80 or more from turning negative
// where char is signed and spoiling the upper bits.
int Word(const Image& disk, std::size_t at) {
  return static_cast<unsigned char>(disk[at]) | static_cast<unsigned char>(disk[at + 1]) << 8;
}

// Reads one FAT12 entry from the given FAT copy, counted from 0. Two entries share three bytes:
// cluster 4 starts at byte 6 and takes the low 12 bits of the pair, cluster 5 starts at byte 7 and
// takes the high 12 bits.
int Entry(const Image& disk, int copy, int cluster) {
  const std::size_t fat = static_cast<std::size_t>(Word(disk, 14) + copy * Word(disk, 22)) * 512;
  const std::size_t j = fat + static_cast<std::size_t>(cluster) * 3 / 2;
  const int pair = Word(disk, j);
  return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

// The cluster holding sector n (1-based) by the boot sector's fields.
int ClusterOf(const Image& disk, int n) {
  // Reserved sectors, FAT copies and root directory come before the data, and clusters count from
  // 2. With 33 such sectors and one sector per cluster, sector 34 is cluster 2 and sector 2165 is
  // cluster 2133.
  const int firstData = Word(disk, 14) + disk[16] * Word(disk, 22) + Word(disk, 17) * 32 / 512;
  return (n - 1 - firstData) / static_cast<unsigned char>(disk[13]) + 2;
}

struct ScanRun {
  RunResult result;
  Image after;
  std::vector<Request> trace;
};

// Scans a fresh copy of the disk with one planned bad sector. The answers stand before the click
// that starts the scan, so the script has given them by the time a message can open.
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

// The command must contain IMG, since replace throws when find comes back empty-handed. The first
// occurrence becomes the quoted image path, and mcopy then puts a small file on the new disk to
// show later that its data survived.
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
  // The first layout has two sectors per cluster, the second a single FAT behind four reserved
  // sectors. Fixed positions from the usual 1440 KB layout would therefore miss the right entry.
  for (const char* format :
       {"mkfs.fat -C -i 12345678 -s 2 IMG 1440", "mkfs.fat -C -i 12345678 -f 1 -R 4 IMG 1440"}) {
    const Image disk = MadeBy(format);
    ASSERT_EQ(disk.size(), 1474560u) << format;
    const int cluster = ClusterOf(disk, kBadSector);
    // The cluster must be free beforehand, so that the mark found later can come from the scan and
    // no file loses a cluster to it.
    ASSERT_EQ(Entry(disk, 0, cluster), 0) << format;
    for (bool usb : {false, true}) {
      SCOPED_TRACE(std::string(format) + (usb ? " on --sim-usb" : " on the floppy drive"));
      const ScanRun run = RepairScan(disk, usb, "");
      ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.result.out;
      // 0xFF7 is the FAT12 mark for a bad cluster. The number of copies comes from the disk's own
      // boot sector, so the layout with one FAT is checked once.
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
  // A missing image file reads as an empty string, which the resize would turn into a disk of
  // zeros, so the test stops here.
  ASSERT_FALSE(grub.empty());
  grub.resize(1474560, '\0');
  for (bool usb : {false, true}) {
    SCOPED_TRACE(usb ? "--sim-usb" : "floppy drive");
    const ScanRun run = RepairScan(grub, usb, "answer OK\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.result.out;
    EXPECT_NE(run.result.out.find("This disk has no FAT12 file system that Sectorix knows."),
              std::string::npos)
        << run.result.out;
    // The trace is stricter than the comparison of the image below, because a write of identical
    // bytes would leave no difference there.
    EXPECT_TRUE(std::none_of(run.trace.begin(), run.trace.end(), [](const Request& r) {
      return r.function == kFnWrite || r.function == kFnFormat;
    }));
    // The scan must have met the bad sector and had a request fail on it. Otherwise the absence of
    // writes would prove nothing about the repair.
    EXPECT_TRUE(std::any_of(run.trace.begin(), run.trace.end(),
                            [](const Request& r) { return r.Covers(kBadSector) && r.status; }));
    EXPECT_TRUE(run.after == grub);
  }
}

struct Drive {
  const char* name;
  bool usb;
};

constexpr Drive kDrives[] = {{"the floppy drive", false}, {"--sim-usb", true}};

// A terminal command on the simulated drive over `disk` (in `dir`), at no waiting.
RunResult OnDrive(const Drive& drive, const std::string& dir, const std::string& verb,
                  const std::string& disk, std::vector<std::string> rest) {
  // The verb comes first and the caller's own options and file names last, so both drives get the
  // same command apart from --sim-usb.
  std::vector<std::string> args = {verb, "--sim", disk, "--speed", "0", "--quiet"};
  if (drive.usb) args.push_back("--sim-usb");
  args.insert(args.end(), rest.begin(), rest.end());
  return RunSectorix(args, dir);
}

// cmp returns 0 only for files equal in length and content; a missing file gives another code and
// counts as different.
bool SameBytes(const std::string& a, const std::string& b) {
  return RunEngineCommand("cmp '" + a + "' '" + b + "'") == 0;
}

// SAVE with the window's default JUMP over free sectors into a saved image, exported to a raw
// one; then LOAD of the saved image onto a blank disk that FORMAT prepared (blank.img).
struct SaveAndLoad {
  // Paths inside the caller's temporary folder, not contents, so they are to be used while that
  // folder exists.
  std::string exported, loaded;
};

// The function returns a value, so it cannot use ASSERT; a failed step is recorded and the later
// steps still run.
SaveAndLoad SaveExportAndLoad(const Drive& drive, const EngineTempDir& dir,
                              const std::vector<std::uint8_t>& disk) {
  WriteEngineFile(dir.Path("disk.img"), disk);
  RunResult r = OnDrive(drive, dir.Root(), "save", "disk.img", {"--skip-free", "disk.sav"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(ReadEngineFile(dir.Path("disk.img")) == disk);  // a save writes nothing
  r = RunSectorix({"--export-img", "disk.sav", "exported.img"}, dir.Root());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;

  // The target starts as zeros, without even a boot sector, so files found on it at the end can
  // only have come from the load.
  WriteEngineFile(dir.Path("blank.img"), std::vector<std::uint8_t>(kLayoutDiskBytes, 0));
  r = OnDrive(drive, dir.Root(), "format", "blank.img", {});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  r = OnDrive(drive, dir.Root(), "load", "blank.img", {"--yes", "disk.sav"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  return {dir.Path("exported.img"), dir.Path("blank.img")};
}

TEST(LayoutsOnBothDrives, SaveExportAndLoadOntoAFormattedDiskGiveEveryFileBack) {
  if (!HaveFatTools()) GTEST_SKIP() << "dosfstools or mtools missing";
  EngineTempDir source;
  const std::string tree = source.Path("tree");
  WriteSourceTree(tree);
  for (const FatCase& c : kFatCases) {
    const std::vector<std::uint8_t> disk = MakeFatDisk(c.format, tree);
    for (const Drive& drive : kDrives) {
      const std::string what = std::string(c.format) + " on " + drive.name;
      SCOPED_TRACE(what);
      // A new folder for each drive keeps the saved image of one run from being taken for the
      // result of the next.
      EngineTempDir dir;
      const SaveAndLoad run = SaveExportAndLoad(drive, dir, disk);
      // The save skipped free sectors, so the exported image may differ from the source there; the
      // files are compared instead of the raw bytes.
      ExpectFilesOn(run.exported, tree, what + " (saved, exported)");
      EXPECT_EQ(FsckFindings(run.loaded), "");
      ExpectFilesOn(run.loaded, tree, what + " (loaded)");
    }
  }
}

TEST(LayoutsOnBothDrives, DisksWithoutAFat12AreSavedAndLoadedByteForByte) {
  EngineTempDir source;
  const std::string tree = source.Path("tree");
  WriteSourceTree(tree);
  for (const RawCase& c : RawCases(tree)) {
    for (const Drive& drive : kDrives) {
      SCOPED_TRACE(std::string(c.what) + " on " + drive.name);
      EngineTempDir dir;
      WriteEngineFile(dir.Path("original.img"), c.disk);
      // No FAT12: nothing is free, so the JUMP skips nothing.
      const SaveAndLoad run = SaveExportAndLoad(drive, dir, c.disk);
      EXPECT_TRUE(SameBytes(dir.Path("original.img"), run.exported));
      // The load has to replace even the file system that FORMAT had just put on the target, or
      // the bytes would differ.
      EXPECT_TRUE(SameBytes(dir.Path("original.img"), run.loaded));
    }
  }
}

}  // namespace
}  // namespace sx::testing::matrix
