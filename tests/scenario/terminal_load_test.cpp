// The terminal's `load`, `--import-img` and `--export-img` with raw images, run as the real binary
// on the simulated floppy and USB drives: a raw image's map file counts as a saved image's does, an
// image without one counts as read in full (and is said to), nothing is left in the temporary
// directory; and a load that a disk change or a failed write cut short is not done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr const char* kLacks =
    "The saved image lacks sectors of the disk's file system. Write it to the disk anyway?";

class TerminalLoad : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mcopy", "fsck.fat", "ddrescuelog", "cmp"}))
      GTEST_SKIP() << "dosfstools, mtools or gddrescue missing";
    // The disk in the drive: empty, so a load asks nothing about data on it.
    MtoolsImage empty;
    ASSERT_TRUE(empty.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    const std::vector<std::uint8_t> emptyBytes = empty.Bytes();
    emptyDisk.assign(emptyBytes.begin(), emptyBytes.end());
    dir.Write("drive.img", emptyDisk);
    // The image to load: a disk with files, made by mtools.
    MtoolsImage source;
    ASSERT_TRUE(source.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(source.Put("::/LETTER.TXT", 9000, 1));
    ASSERT_TRUE(source.Put("::/BIG.BIN", 300000, 2));
    const std::vector<std::uint8_t> sourceBytes = source.Bytes();
    sourceDisk.assign(sourceBytes.begin(), sourceBytes.end());
    dir.Write("files.img", sourceDisk);
    std::filesystem::create_directory(dir.File("tmp"));
    environment = EnvironmentWithout({"TMPDIR"});
    environment.push_back("TMPDIR=" + dir.File("tmp"));
  }
  RunResult Run(std::vector<std::string> args) const {
    args.insert(args.end(), {"--sim", "drive.img", "--speed", "0"});
    if (*GetParam()) args.push_back(GetParam());
    return RunSectorix(args, dir.Path(), environment);
  }
  bool TemporaryDirectoryEmpty() const { return std::filesystem::is_empty(dir.File("tmp")); }

  TempDir dir;
  std::string emptyDisk, sourceDisk;
  std::vector<std::string> environment;
};

TEST_P(TerminalLoad, ARawImageCountsWhatItsMapFileSaysAndLeavesNoCopyBehind) {
  // Root directory sector 25 (bytes 0x3000..0x31FF) was unreadable when the image was made.
  dir.Write("files.img.map", "0 ?\n0 0x3000 +\n0x3000 0x200 -\n0x3200 0x164E00 +\n");
  RunResult r = Run({"load", "--quiet", "files.img"});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find(std::string(kLacks) + " -> Cancel (give --yes"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("drive.img"), emptyDisk) << "written without --yes";
  r = Run({"load", "--quiet", "--yes", "files.img"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find(std::string(kLacks) + " -> OK (--yes)"), std::string::npos) << r.err;
  EXPECT_EQ(RunShell("cmp " + dir.File("drive.img") + " " + dir.File("files.img")).exitCode, 0);

  // The import carries the map file over: ddrescuelog finds sector 25 (block 24) unreadable.
  RunResult in = RunSectorix({"--import-img", "files.img", "files.sav"}, dir.Path(), environment);
  ASSERT_EQ(in.exitCode, 0) << in.err;
  EXPECT_EQ(RunShell("ddrescuelog -b512 -l- " + dir.File("files.sav.map")).output, "24\n");
  EXPECT_EQ(RunShell("ddrescuelog -b512 -l? " + dir.File("files.sav.map")).output, "");
  // And back: the raw image's map file claims what the saved image's does.
  RunResult out = RunSectorix({"--export-img", "files.sav", "back.img"}, dir.Path(), environment);
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(RunShell("ddrescuelog -b512 -l- " + dir.File("back.img.map")).output, "24\n");

  // Without a map file the image counts as read in full, and the note says so.
  std::filesystem::remove(dir.File("files.img.map"));
  dir.Write("drive.img", emptyDisk);
  const std::string note = "files.img has no map file: every sector counts as read";
  r = Run({"load", "--quiet", "files.img"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("lacks"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("drive.img"), sourceDisk);
  in = RunSectorix({"--import-img", "files.img", "files.sav"}, dir.Path(), environment);
  ASSERT_EQ(in.exitCode, 0) << in.err;
  EXPECT_NE(in.out.find(note), std::string::npos) << in.out;
  EXPECT_EQ(RunShell("ddrescuelog -b512 -l-? " + dir.File("files.sav.map")).output, "");
  // An old saved image without its map file is not taken for one that lacks sectors.
  dir.Write("drive.img", emptyDisk);
  std::filesystem::remove(dir.File("files.sav.map"));
  r = Run({"load", "--quiet", "files.sav"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("files.sav has no map file: every sector counts as read"), std::string::npos)
      << r.err;
  EXPECT_EQ(dir.Read("drive.img"), sourceDisk);
  // Exported, it leaves no earlier map file beside the raw image to be taken for its own.
  out = RunSectorix({"--export-img", "files.sav", "back.img"}, dir.Path(), environment);
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("back.img.map")));

  EXPECT_TRUE(TemporaryDirectoryEmpty()) << "a load left a file in the temporary directory";
}

// A disk change in the middle of the walk, and a side that cannot be written: the load is not
// done, the summary and the report say "failed", the status is 4.
TEST_P(TerminalLoad, ALoadCutShortByADiskChangeOrAFailedWriteFails) {
  struct Case {
    const char* what;
    const char* plan;
    const char* says;  // a line the load prints
  };
  const Case cases[] = {
      {"disk change", "change after 30\n",
       "The disk in the drive was changed. Sector marks will not be saved on this disk. The "
       "disk's file system is not usable."},
      {"failed write", "bad 1000 write\n", "(Track sides not written: 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("drive.img", emptyDisk);
    dir.Write("plan.txt", c.plan);
    const RunResult r =
        Run({"load", "--quiet", "--faults", "plan.txt", "--json", "report.json", "files.img"});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(": failed"), std::string::npos) << r.out;
    EXPECT_NE(dir.Read("report.json").find("\"outcome\": \"failed\""), std::string::npos)
        << dir.Read("report.json");
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, TerminalLoad, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) {
                           return std::string(*info.param ? "UsbFloppy" : "Floppy");
                         });

}  // namespace
}  // namespace sx::testing
