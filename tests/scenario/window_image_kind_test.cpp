// The window's RECOVER save writes the kind of image its file name asks for: a name ending in
// .img (any case) a raw image of the whole disk with its map file, as mtools and ddrescuelog
// read them; any other name, the default SCTRX.SAV among them, a saved image. Run as the real
// binary in headless scripts on the simulated floppy and USB drives; LOAD reads each back by
// the same rule.
#include <gtest/gtest.h>

#include <sstream>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

// The sectors (1..2880) ddrescuelog lists as read in a map file.
int ReadInMap(const std::string& map) {
  std::istringstream blocks(Capture("ddrescuelog -b512 -l+ " + map));
  int count = 0;
  for (long block; blocks >> block;)
    ++count;
  return count;
}

class WindowImageKind : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowImageKind, AnImgNameGetsARawImageWithItsMapAnyOtherASavedImage) {
  if (!HaveFatTools() || Capture("command -v ddrescuelog").empty())
    GTEST_SKIP() << "mtools or gddrescue missing";
  struct Case {
    const char* typed;  // the answer to the file name prompt; none keeps SCTRX.SAV
    const char* file;
    bool raw;
  };
  const Image disk = DemoImage();
  for (const Case& c : {Case{"DISK.IMG", "DISK.IMG", true}, Case{"copy.img", "copy.img", true},
                        Case{nullptr, "SCTRX.SAV", false}, Case{"DISK.DSK", "DISK.DSK", false}}) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    dir.Write("disk.img", disk);
    // Every sector read (JUMP off), under the name typed.
    std::string script = Click(kTabRecover) + Click(kRecoverJump);
    if (c.typed) script += std::string("input ") + c.typed + "\n" + Click(kRecoverFileName);
    dir.Write("script.txt", script + PressGo() + "waitidle\n");
    std::vector<std::string> args = {"--sim", "disk.img", "--speed", "0", "--script", "script.txt"};
    if (*GetParam()) args.push_back(GetParam());
    const RunResult r = RunSectorix(args, dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string saved = dir.Read(c.file);
    if (c.raw) {
      EXPECT_TRUE(saved == disk) << "not the disk's bytes alone (" << saved.size() << " bytes)";
      EXPECT_EQ(RootFiles(dir.File(c.file)), RootFiles(dir.File("disk.img")));
    } else {
      ASSERT_EQ(saved.size(), 31 + disk.size());
      EXPECT_EQ(saved.substr(0, 22), "SCTRX-Saved Disk Image");
      EXPECT_TRUE(saved.substr(31) == disk);
    }
    EXPECT_EQ(ReadInMap(dir.File(std::string(c.file) + ".map")), 2880);
    // LOAD takes the image back by the same rule, onto a disk with no files.
    dir.Write("blank.img", EmptiedImage(disk));
    std::string load = Click(kTabRecover) + Click(kRecoverLoad);
    if (c.typed) load += std::string("input ") + c.typed + "\n" + Click(kRecoverFileName);
    dir.Write("load.txt", "autoanswer on\n" + load + PressGo() + "waitidle\n");
    args = {"--sim", "blank.img", "--speed", "0", "--script", "load.txt"};
    if (*GetParam()) args.push_back(GetParam());
    const RunResult loaded = RunSectorix(args, dir.Path());
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err << loaded.out;
    EXPECT_EQ(RootFiles(dir.File("blank.img")), RootFiles(dir.File("disk.img"))) << loaded.out;
    EXPECT_EQ(FsckFindings(dir.File("blank.img")), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, WindowImageKind, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) {
                           return std::string(*info.param ? "UsbFloppy" : "Floppy");
                         });

}  // namespace
}  // namespace sx::testing::matrix
