// A saved image given as DRIVE is the disk after its header: what is read from it is the disk's
// bytes, what is written goes there and the header stays, so the file remains a saved image; one
// that does not hold a whole disk is refused with its size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/matrix_support.h"
#include "support/mtools_image.h"

namespace sx::testing::matrix {
namespace {

constexpr std::size_t kHeaderBytes = 31;  // the saved image's header, as the guide gives it

// A disk made by the FAT tools: mkfs.fat, then two files by mcopy.
Image ToolMadeDisk() {
  MtoolsImage image;
  std::string error;
  EXPECT_TRUE(image.Run("mkfs.fat -C -i 0badcafe {IMG} 1440", &error)) << error;
  EXPECT_TRUE(image.Put("::/FIRST.TXT", 7000, 1));
  EXPECT_TRUE(image.Put("::/SECOND.BIN", 30000, 2));
  const std::vector<std::uint8_t> bytes = image.Bytes();
  return Image(bytes.begin(), bytes.end());
}

TEST(SavedImageDrive, IsReadAndWrittenAfterItsHeaderWhichStays) {
  if (!ToolsInstalled({"mkfs.fat", "mcopy", "fsck.fat", "mdir"})) GTEST_SKIP() << "no FAT tools";
  TempDir dir;
  const Image demo = DemoImage();
  const Image tools = ToolMadeDisk();
  const std::string saved = SavedImageOf(demo);
  ASSERT_EQ(saved.size(), kHeaderBytes + demo.size());
  const std::string header = saved.substr(0, kHeaderBytes);
  dir.Write("tools.img", tools);

  // Read: a save of the saved image as a drive gives the disk's bytes.
  dir.Write("disk.sav", saved);
  RunResult run = RunSectorix({"save", "-q", "disk.sav", "copy.img"}, dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(dir.Read("copy.img") == demo) << "the copy is not the disk after the header";

  // Write: a load onto it writes the image's sectors after the header, which stays.
  run = RunSectorix({"load", "-q", "--yes", "tools.img", "disk.sav"}, dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string after = dir.Read("disk.sav");
  ASSERT_EQ(after.size(), saved.size());
  EXPECT_TRUE(after.substr(0, kHeaderBytes) == header) << "the header was written over";
  dir.Write("loaded.img", after.substr(kHeaderBytes));
  EXPECT_EQ(
      RunShell("cmp '" + dir.File("loaded.img") + "' '" + dir.File("tools.img") + "'").exitCode, 0);
  const ToolRun fsck = RunShell("fsck.fat -n '" + dir.File("loaded.img") + "'");
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  const ToolRun listing = RunShell("mdir -b -i '" + dir.File("loaded.img") + "' ::");
  EXPECT_NE(listing.output.find("FIRST.TXT"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("SECOND.BIN"), std::string::npos) << listing.output;

  // Still a saved image: loaded again as one, it is the disk it now holds.
  dir.Write("blank.img", Image(demo.size(), '\0'));
  run = RunSectorix({"load", "-q", "--yes", "disk.sav", "blank.img"}, dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(dir.Read("blank.img") == tools);
}

TEST(SavedImageDrive, OneWithoutAWholeDiskIsRefusedWithItsSize) {
  TempDir dir;
  const std::string saved = SavedImageOf(DemoImage());
  struct Case {
    std::size_t bytes;
  };
  for (const Case c : {Case{kHeaderBytes}, Case{saved.size() - 512}, Case{saved.size() + 1}}) {
    const std::string file =
        c.bytes <= saved.size() ? saved.substr(0, c.bytes) : saved + std::string(1, '\0');
    dir.Write("part.sav", file);
    const RunResult run = RunSectorix({"scan", "-q", "part.sav"}, dir.Path());
    EXPECT_EQ(run.exitCode, 2) << c.bytes;
    EXPECT_NE(run.err.find("part.sav is a saved image of " + std::to_string(c.bytes) +
                           " bytes, not of a whole 3.5-inch disk"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(dir.Read("part.sav") == file) << c.bytes;
  }
}

}  // namespace
}  // namespace sx::testing::matrix
