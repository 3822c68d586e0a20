// A LOAD leaves a disk whose FAT describes exactly what it now holds: no chain of the disk that
// was overwritten survives, a short image is announced before anything is written and leaves the
// rest of the disk empty, and a failed write of track 0 says the file system is not usable.
#include <gtest/gtest.h>

#include "disk/bios.h"
#include "disk/image_file.h"
#include "engine/image_map.h"
#include "engine/load_image.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::EngineTempDir;
using testing::FatOf;
using testing::MakeTestDisk;
using testing::RunEngineCommand;

constexpr const char* kDataOnDisk = "Loading image with data on floppy disk.\r\nOK to continue?";

// A disk made by mkfs.fat and mcopy whose one file, OLD.BIN, fills tracks 0 to 22: the disk the
// load writes over.
std::vector<std::uint8_t> OldDisk() {
  static const std::vector<std::uint8_t> kDisk = [] {
    EngineTempDir tmp;
    const std::string img = tmp.Path("old.img");
    std::vector<std::uint8_t> old(800 * 512);
    for (std::size_t i = 0; i < old.size(); ++i)
      old[i] = static_cast<std::uint8_t>(i * 13 / 7);
    testing::WriteEngineFile(tmp.Path("OLD.BIN"), old);
    std::string out;
    const int rc = RunEngineCommand("mkfs.fat -C -i 87654321 '" + img +
                                        "' 1440 && MTOOLS_SKIP_CHECK=1 mcopy -i '" + img + "' '" +
                                        tmp.Path("OLD.BIN") + "' ::",
                                    &out);
    if (rc != 0) ADD_FAILURE() << out;
    return testing::ReadEngineFile(img);
  }();
  return kDisk;
}

// A saved image of the first `sectors` sectors of a raw disk.
std::vector<std::uint8_t> ImageOf(const std::vector<std::uint8_t>& disk, int sectors) {
  std::vector<std::uint8_t> file = disk::ImageHeader();
  file.insert(file.end(), disk.begin(), disk.begin() + static_cast<std::ptrdiff_t>(sectors) * 512);
  return file;
}

void LoadOver(EngineHarness& h, const std::vector<std::uint8_t>& file) {
  testing::WriteEngineFile(h.dir.Path("IN.SAV"), file);
  // The map file a save leaves beside it: every sector the image holds read.
  const std::string map = "0 +\n0 " + std::to_string((file.size() - 31) / 512 * 512) + " +\n";
  testing::WriteEngineFile(h.dir.Path("IN.SAV.map"),
                           std::vector<std::uint8_t>(map.begin(), map.end()));
  h.program.state.SavedFileName = h.dir.Path("IN.SAV");
  h.RunLoad();
}

// Every file of both disks copied out with mcopy -s and compared byte for byte.
std::string FileDifferences(const EngineHarness& h, const std::vector<std::uint8_t>& expected) {
  testing::WriteEngineFile(h.dir.Path("expected.img"), expected);
  const std::string loaded = h.WriteDisk("loaded.img");
  std::string out;
  const std::string copy = "MTOOLS_SKIP_CHECK=1 mcopy -s -n -m -i ";
  const int rc =
      RunEngineCommand("mkdir -p '" + h.dir.Path("a") + "' '" + h.dir.Path("b") + "' && " + copy +
                           "'" + h.dir.Path("expected.img") + "' '::*' '" + h.dir.Path("a") +
                           "' && " + copy + "'" + loaded + "' '::*' '" + h.dir.Path("b") +
                           "' && diff -r '" + h.dir.Path("a") + "' '" + h.dir.Path("b") + "'",
                       &out);
  return rc == 0 ? "" : out + " ";
}

TEST(LoadConsistency, NoChainOfTheOverwrittenDiskSurvives) {
  const auto source = MakeTestDisk();  // A.TXT and B.BIN, up to sector 114
  for (bool jump : {true, false}) {
    SCOPED_TRACE(jump ? "jump" : "no jump");
    EngineHarness h(OldDisk());
    h.program.state.RecoverOptions[4] = jump;
    LoadOver(h, ImageOf(source, 2880));
    ASSERT_EQ(h.platform.Dialogs().size(), 1u);
    EXPECT_EQ(h.platform.Dialogs()[0].text, kDataOnDisk);
    std::string fsck;
    EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
    const auto fat = FatOf(h.Disk());
    const auto sourceFat = FatOf(source);
    for (int n = 34; n <= 2880; ++n) {
      ASSERT_EQ(fat[n], sourceFat[n]) << n;
    }
    EXPECT_EQ(FileDifferences(h, source), "");
    EXPECT_EQ(h.MdirDisk().find("OLD"), std::string::npos);
  }
}

TEST(LoadConsistency, AShortImageAsksFirstAndLeavesTheRestEmpty) {
  const auto source = MakeTestDisk();
  const std::string question =
      "The saved image holds only 120 sectors.\r\nThe rest of the disk will be empty.";
  {
    EngineHarness h(OldDisk());
    h.platform.QueueAnswer(platform::MessageResult::Ok);  // data on the disk
    h.platform.QueueAnswer(platform::MessageResult::Cancel);
    const auto before = h.Disk();
    LoadOver(h, ImageOf(source, 120));
    ASSERT_EQ(h.platform.Dialogs().size(), 2u);
    EXPECT_EQ(h.platform.Dialogs()[1].text, question);
    EXPECT_EQ(h.platform.Dialogs()[1].buttons, platform::MessageButtons::OkCancel);
    EXPECT_TRUE(h.Requests(disk::bios::kWrite).empty());
    EXPECT_EQ(h.Disk(), before);
  }
  EngineHarness h(OldDisk());
  LoadOver(h, ImageOf(source, 120));
  ASSERT_EQ(h.platform.Dialogs().size(), 2u);
  EXPECT_EQ(h.platform.Dialogs()[1].text, question);
  std::string fsck;
  EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
  const auto fat = FatOf(h.Disk());
  for (int n = 121; n <= 2880; ++n) {
    ASSERT_EQ(fat[n], 0) << n;
  }
  EXPECT_EQ(FileDifferences(h, source), "");
}

TEST(LoadConsistency, AnImageEndingInTrackZeroLeavesNoOldDirectoryEntry) {
  EngineHarness h(OldDisk());
  LoadOver(h, ImageOf(MakeTestDisk(false), 12));
  // Data on the disk; the image lacks the root directory; the image is short.
  ASSERT_EQ(h.platform.Dialogs().size(), 3u);
  EXPECT_EQ(h.platform.Dialogs()[1].text, kImageLacksFileSystemText);
  const std::vector<std::uint8_t> zeros(512, 0);
  // The old root directory (sectors 20..33) is gone with the sectors the image lacks.
  for (int n = 20; n <= 33; ++n) {
    EXPECT_EQ(testing::SectorOf(h.Disk(), n), zeros) << n;
  }
  EXPECT_NE(h.MdirDisk().find("No files"), std::string::npos) << h.MdirDisk();
  std::string fsck;
  EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
}

TEST(LoadConsistency, AFailedWriteOfTrackZeroSaysTheFileSystemIsNotUsable) {
  struct Case {
    const char* plan;
    std::string text;
  };
  const std::string lost = "Can't write all the image to the floppy disk.\r\n";
  const Case cases[] = {
      {"bad 50 write", lost + "(Track sides not written: 1)"},
      {"bad 25 write\nbad 50 write",
       lost + "(Track sides not written: 2)\r\nThe disk's file system is not usable."},
  };
  for (const Case& c : cases) {
    EngineHarness h(MakeTestDisk(false), c.plan);
    LoadOver(h, ImageOf(MakeTestDisk(), 2880));
    ASSERT_EQ(h.platform.Dialogs().size(), 1u) << c.plan;
    EXPECT_EQ(h.platform.Dialogs()[0].text, c.text);
  }
}

}  // namespace
}  // namespace sx::engine
