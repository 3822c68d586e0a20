// FORMAT over the simulated drive: full and quick on good, protected and missing disks, bad
// marks kept or dropped, a range without track 0, and drives without a track format.
#include <gtest/gtest.h>

#include "disk/bios.h"
#include "disk/fat.h"
#include "engine/disk_check.h"
#include "engine/format.h"
#include "engine/recording.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::FatOf;
using testing::MakeTestDisk;

constexpr int kFormat = disk::bios::kFormat;
constexpr int kWrite = disk::bios::kWrite;

// The test disk with a bad mark on sector 1000 in both FATs.
std::vector<std::uint8_t> DiskWithBadMark() {
  auto disk = MakeTestDisk();
  auto fat = FatOf(disk);
  fat[1000] = 4087;
  const auto image = disk::PackFat(fat);
  std::copy(image.begin(), image.end(), disk.begin() + 512);
  std::copy(image.begin(), image.end(), disk.begin() + 512 * 10);
  return disk;
}

bool FsckClean(const EngineHarness& h) {
  std::string out;
  const int rc = h.FsckDisk(&out);
  if (rc != 0) ADD_FAILURE() << out;
  return rc == 0;
}

TEST(EngineFormat, FullFormatLaysDownAnEmptyFileSystem) {
  for (bool keepBad : {true, false}) {
    EngineHarness h(DiskWithBadMark());
    ASSERT_TRUE(engine::CheckDisk(h.program.session));  // the map the format keeps bad marks from
    h.program.state.FormatOptions[3] = keepBad;
    h.program.state.SectorsPerRead = 3;
    h.RunFullFormat();
    EXPECT_EQ(h.Requests(kFormat).size(), 160u);
    EXPECT_TRUE(FsckClean(h));
    const std::string listing = h.MdirDisk();
    EXPECT_NE(listing.find("No files"), std::string::npos) << listing;
    const auto fat = FatOf(h.Disk());
    EXPECT_EQ(fat[1000], keepBad ? 4087 : 0);
    EXPECT_EQ(fat[40], 0);
    EXPECT_EQ(h.program.state.SectorArea[1000],
              keepBad ? SectorAreaCode::kMarkedBad : SectorAreaCode::kFree);
    EXPECT_EQ(h.program.state.SectorsPerRead, 1);
    EXPECT_FALSE(h.program.disk.IsOpen());
    // The drive was reset at the end.
    EXPECT_FALSE(h.Requests(disk::bios::kReset).empty());
  }
}

// The first side the protected disk refuses ends the format: no further side, no FAT, nothing
// recorded bad or marked, and the one message names the protection.
TEST(EngineFormat, FullFormatOfAProtectedDiskStopsAtItsFirstSide) {
  EngineHarness h(MakeTestDisk(), "protect");
  const auto before = h.Disk();
  h.display.start = h.display.end = 10;
  h.RunFullFormat();
  EXPECT_EQ(h.Requests(kFormat), (std::vector<std::string>{"18@9/0/0:3"}));
  EXPECT_TRUE(h.Requests(kWrite).empty());
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text, "The disk is write-protected.");
  EXPECT_EQ(h.outcome.ending, engine::Ending::kFailed);
  for (int n = 1; n <= disk::kGeometry1440.Sectors(); ++n)
    ASSERT_NE(h.program.state.SectorTest[n], SectorTestCode::kFailed) << "sector " << n;
  EXPECT_EQ(h.Disk(), before);
}

TEST(EngineFormat, FullFormatWithoutADiskStopsAtTheReadCheck) {
  EngineHarness h(MakeTestDisk(), "nodisk");
  h.platform.QueueAnswer(platform::MessageResult::Abort);
  h.program.state.ActiveOperation = Mode::kFormat;
  FullFormat(h.program.session);
  EXPECT_EQ(h.program.state.ActiveOperation, Mode::kNone);
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text, "Error Reading Disk");
  EXPECT_TRUE(h.Requests(kFormat).empty());
  EXPECT_TRUE(h.Requests(kWrite).empty());
}

TEST(EngineFormat, QuickFormatRewritesOnlyTheSystemArea) {
  EngineHarness h(DiskWithBadMark());
  ASSERT_TRUE(engine::CheckDisk(h.program.session));
  const auto before = h.Disk();
  h.ClearTrace();
  h.RunQuickFormat();
  EXPECT_TRUE(h.Requests(kFormat).empty());
  EXPECT_TRUE(FsckClean(h));
  EXPECT_NE(h.MdirDisk().find("No files"), std::string::npos);
  EXPECT_EQ(FatOf(h.Disk())[1000], 4087);
  // The data area keeps its bytes.
  EXPECT_EQ(testing::SectorOf(h.Disk(), 40), testing::SectorOf(before, 40));
  EXPECT_EQ(h.Requests(kWrite), (std::vector<std::string>{"1@0/0/1:0", "9@0/0/2:0", "8@0/0/11:0",
                                                          "1@0/1/1:0", "7@0/1/2:0", "7@0/1/9:0"}));
}

// A protected disk refuses the boot sector, and nothing more is tried; without a disk every
// write is tried and fails, and the FAT's warning says so.
TEST(EngineFormat, QuickFormatOfAProtectedOrMissingDiskChangesNothingAndWarns) {
  struct Case {
    const char* plan;
    std::size_t markDialogs;  // without a disk its FAT cannot be read for the marks to keep
    const char* warning;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"protect", 0, "The disk is write-protected.", {"1@0/0/1:3"}},
      {"nodisk",
       2,
       "Can't write disk File Allocation Table",
       {"1@0/0/1:128", "9@0/0/2:128", "8@0/0/11:128", "1@0/1/1:128", "7@0/1/2:128", "7@0/1/9:128"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    EngineHarness h(MakeTestDisk(), c.plan);
    const auto before = h.Disk();
    h.program.state.ActiveOperation = Mode::kFormat;
    const engine::Outcome outcome = QuickFormat(h.program.session);
    EXPECT_EQ(outcome.ending, engine::Ending::kFailed);
    ASSERT_EQ(h.platform.Dialogs().size(), c.markDialogs + 1);
    if (c.markDialogs) {
      EXPECT_EQ(h.platform.Dialogs()[1].text,
                "Can't read disk File Allocation Table.\r\nBad marks will not be kept.");
    }
    EXPECT_EQ(h.platform.Dialogs()[c.markDialogs].text, c.warning);
    EXPECT_EQ(h.Requests(kWrite), c.writes);
    EXPECT_EQ(h.Disk(), before);
    EXPECT_FALSE(h.program.disk.IsOpen());
  }
}

TEST(EngineFormat, StopEndsTheFullFormatAndStillWritesTheFat) {
  EngineHarness h(MakeTestDisk());
  h.platform.OnEveryYield([&](int) {
    if (h.program.state.CurrentSector >= disk::kGeometry1440.SectorNumberAt(3, 0, 1))
      h.program.state.ActiveOperation = Mode::kNone;
  });
  h.RunFullFormat();
  // STOP came in the yield before the side (3, 0), which is still formatted.
  EXPECT_EQ(h.Requests(kFormat).size(), 7u);
  EXPECT_TRUE(FsckClean(h));
  EXPECT_FALSE(h.program.disk.IsOpen());
}

TEST(EngineFormat, ARangeWithoutTrackZeroKeepsThisDisksFat) {
  const auto source = MakeTestDisk();
  EngineHarness h(source);
  // The map still shows another disk: B.BIN's sectors free, a bad mark on 2000.
  engine::CheckDisk(h.program.session);
  for (int n = 35; n <= 114; ++n) {
    h.program.state.SectorArea[n] = SectorAreaCode::kFree;
    h.program.state.SectorFat[n] = 0;
  }
  h.program.state.SectorArea[2000] = SectorAreaCode::kMarkedBad;
  h.program.state.SectorFat[2000] = 4087;
  h.display.start = h.display.end = 51;
  h.RunFullFormat();
  EXPECT_EQ(FatOf(h.Disk()), FatOf(source));
  EXPECT_TRUE(FsckClean(h));
  EXPECT_NE(h.MdirDisk().find("2 files"), std::string::npos);
}

TEST(EngineFormat, ADriveWithoutTrackFormatWarnsAndDoesNotStart) {
  EngineHarness h(MakeTestDisk(), "", /*formatsTracks=*/false);
  const auto before = h.Disk();
  h.program.state.ActiveOperation = Mode::kFormat;
  FullFormat(h.program.session);
  EXPECT_EQ(h.program.state.ActiveOperation, Mode::kNone);
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text, kCannotFormatTracksText);
  EXPECT_EQ(h.platform.Dialogs()[0].title, "Error");
  EXPECT_TRUE(h.Trace().empty());
  EXPECT_EQ(h.Disk(), before);
}

// A drive that claims a track format and refuses the first one (some USB drives do): the walk
// stops there with the warning, marks nothing bad and writes no FAT over the unformatted disk.
TEST(EngineFormat, ADriveThatRefusesItsFirstTrackFormatStopsTheWalk) {
  EngineHarness h(MakeTestDisk(), "", /*formatsTracks=*/true, /*refusesFormatWhenTried=*/true);
  const auto before = h.Disk();
  h.program.state.ActiveOperation = Mode::kFormat;
  FullFormat(h.program.session);
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text, kCannotFormatTracksText);
  EXPECT_EQ(h.Requests(disk::bios::kFormat).size(), 1u);
  EXPECT_TRUE(h.Requests(kWrite).empty());
  EXPECT_FALSE(h.program.state.FatChanged);
  for (int n = 1; n <= 2880; ++n)
    ASSERT_NE(h.program.state.SectorArea[n], SectorAreaCode::kMarkedBad) << n;
  EXPECT_EQ(h.Disk(), before);
}

TEST(EngineFormat, AMapFromAnUnreadableFatIsNotWrittenBack) {
  EngineHarness h(MakeTestDisk(), "bad 2-19\nbad 1000");
  h.platform.QueueAnswer(platform::MessageResult::No);  // "Try to read good sectors in FAT2 ?"
  // SCAN with marks: the bad free sector is found, the mark is not written.
  h.display.start = h.display.end = 28;
  h.program.state.ScanOptions[7] = true;
  ASSERT_TRUE(h.RunScan());
  ASSERT_EQ(h.platform.Dialogs().size(), 2u);
  EXPECT_EQ(h.platform.Dialogs()[0].text,
            "Errors found in FAT area.\r\nTry to read good sectors in FAT2 ?");
  EXPECT_EQ(h.platform.Dialogs()[1].text, kFatUnreadableText);
  EXPECT_TRUE(h.program.engine.FatUnreadable);
  EXPECT_TRUE(h.Requests(kWrite).empty());

  // A full format away from track 0 loads the FAT again (no second warning) and writes none.
  h.platform.QueueAnswer(platform::MessageResult::No);
  h.program.state.ActiveOperation = Mode::kFormat;
  FullFormat(h.program.session);
  EXPECT_EQ(h.platform.Dialogs().size(), 3u);
  EXPECT_TRUE(h.Requests(kWrite).empty());

  // Formatting track 0 empties the data area: the flag clears and the FAT is written.
  h.display.start = h.display.end = 1;
  h.program.state.ActiveOperation = Mode::kFormat;
  FullFormat(h.program.session);
  EXPECT_FALSE(h.program.engine.FatUnreadable);
  EXPECT_FALSE(h.Requests(kWrite).empty());
}

}  // namespace
}  // namespace sx::engine
