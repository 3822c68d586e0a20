// Recording results and marks in the map, the disk check and the reload.
#include <gtest/gtest.h>

#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/disk_check.h"
#include "engine/recording.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineFakeDisplay;
using testing::EngineHarness;

TEST(EngineRecording, MarksTouchOnlyFreeOrBadSectors) {
  EngineHarness h;
  // The marks depend on what the map says of each sector, so the disk check has to load it first.
  ASSERT_TRUE(CheckDisk(h.program.session));
  SharedState& s = h.program.state;
  // Used sectors (B.BIN on track 1): nothing changes, no flag.
  MarkTransferBad(h.program.session, {1, 0, 1}, 18);
  EXPECT_FALSE(s.FatChanged);
  EXPECT_TRUE(h.display.areaCells.empty());
  // One free sector.
  const int n = disk::kGeometry1440.SectorNumberAt(30, 1, 7);
  // Sector 7 of track 30, head 1 is number 30 x 36 + 18 + 7 = 1105. A mark changes three things
  // together: the area code, the FAT entry and the flag that the FAT has to be written.
  MarkTransferBad(h.program.session, {30, 1, 7}, 1);
  EXPECT_EQ(s.SectorArea[n], SectorAreaCode::kMarkedBad);
  EXPECT_EQ(s.SectorFat[n], kFatBadMark);
  EXPECT_TRUE(s.FatChanged);
  ASSERT_EQ(h.display.areaCells.size(), 1u);
  EXPECT_EQ(h.display.areaCells[0].code, SectorAreaCode::kMarkedBad);
  // Cleared so that the check below proves that marking good sets the flag by itself.
  s.FatChanged = false;
  // The whole side is passed, but the one sector marked bad is what goes back to free, with FAT
  // entry 0.
  MarkTransferGood(h.program.session, {30, 1, 1}, 18);
  EXPECT_EQ(s.SectorArea[n], SectorAreaCode::kFree);
  EXPECT_EQ(s.SectorFat[n], 0);
  EXPECT_TRUE(s.FatChanged);
  EXPECT_EQ(h.display.areaCells.back().code, SectorAreaCode::kFree);
}

// The engine reports each sector's result whatever the window shows: the window's compact
// views choose the side's cell themselves.
TEST(EngineRecording, ResultsAreReportedPerSectorInEveryView) {
  EngineHarness h;
  render::WindowState& s = h.program.state;
  // Results go to the test map, which needs no disk check; the marks at the end of this test do.
  RecordTransferResult(h.program.session, {5, 1, 1}, 18, Status::kCrcError);
  for (int i = 1; i <= 18; ++i)
    EXPECT_EQ(s.SectorTest[disk::kGeometry1440.SectorNumberAt(5, 1, i)], SectorTestCode::kFailed);
  EXPECT_EQ(h.display.testCells.size(), 18u);

  // Emptied so that the next count covers the second transfer alone.
  h.display.testCells.clear();
  s.CurrentView = render::View::kCentral;
  // Three sectors from sector 4 give cells for 4, 5 and 6, although the view is now a compact one.
  RecordTransferResult(h.program.session, {6, 1, 4}, 3, Status::kOk);
  ASSERT_EQ(h.display.testCells.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& cell = h.display.testCells[static_cast<std::size_t>(i)];
    EXPECT_EQ(cell.track, 6);
    EXPECT_EQ(cell.head, 1);
    EXPECT_EQ(cell.sector, 4 + i);
    EXPECT_EQ(cell.code, SectorTestCode::kGood);
  }

  ASSERT_TRUE(CheckDisk(h.program.session));
  MarkTransferBad(h.program.session, {30, 1, 7}, 1);
  ASSERT_EQ(h.display.areaCells.size(), 1u);
  EXPECT_EQ(h.display.areaCells[0].track, 30);
  EXPECT_EQ(h.display.areaCells[0].head, 1);
  EXPECT_EQ(h.display.areaCells[0].sector, 7);
  EXPECT_EQ(h.display.areaCells[0].code, SectorAreaCode::kMarkedBad);
}

TEST(EngineRecording, DiskCheckForgetsHeldSectorsOfAChangedDiskEvenOnAbort) {
  // The drive reports a changed disk and then cannot read sector 1, so the check meets the change
  // before it fails.
  EngineHarness h(testing::MakeTestDisk(), "change\nbad 1");
  h.program.state.SectorHeld[100] = true;
  h.program.state.SectorArea[500] = SectorAreaCode::kMarkedBad;
  h.platform.QueueAnswer(platform::MessageResult::Abort);
  EXPECT_FALSE(CheckDisk(h.program.session));
  // Held sectors are data of the earlier disk. They must go even when the check is abandoned, or a
  // later save could put them into the new disk's image.
  EXPECT_FALSE(h.program.state.SectorHeld[100]);
  EXPECT_EQ(h.program.state.SectorArea[500],
            SectorAreaCode::kMarkedBad);  // the map is left as it was
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text, "Error Reading Disk");
}

TEST(EngineRecording, DiskCheckLoadsTheFatAndReloadForgetsTheMemoryCopy) {
  EngineHarness h;
  // Planted by hand: the check must keep it, as the disk is the same, and the reload must drop it.
  h.program.state.SectorHeld[100] = true;
  ASSERT_TRUE(CheckDisk(h.program.session));
  EXPECT_TRUE(h.program.state.SectorHeld[100]);  // no disk change
  EXPECT_EQ(h.program.state.SectorArea[40], SectorAreaCode::kUsed);
  EXPECT_EQ(h.program.state.SectorArea[200], SectorAreaCode::kFree);
  EXPECT_EQ(h.program.state.SectorArea[5], SectorAreaCode::kFat1);
  EXPECT_EQ(h.display.mapRedraws, 1);
  // A reload drops the memory copy without a disk change, draws the map again and leaves the disk
  // closed.
  ReloadDisk(h.program.session);
  EXPECT_FALSE(h.program.state.SectorHeld[100]);
  EXPECT_EQ(h.display.mapRedraws, 2);
  EXPECT_FALSE(h.program.disk.IsOpen());
}

TEST(EngineRecording, AnUnreadableFatWarnsOnceAndAGoodLoadClearsTheFlag) {
  // Sector 2, the first of the first FAT, fails twice and reads on the third attempt, so each of
  // the first two checks uses up one failure.
  EngineHarness h(testing::MakeTestDisk(), "weak 2 2");
  // Both loads answer No to the FAT2 question; the third finds the FAT readable.
  h.platform.QueueAnswer(platform::MessageResult::No);
  h.platform.QueueAnswer(platform::MessageResult::No);
  ASSERT_TRUE(CheckDisk(h.program.session));
  // The check still returns true: an unreadable FAT sets the flag but does not refuse the disk.
  EXPECT_TRUE(h.program.engine.FatUnreadable);
  ASSERT_TRUE(CheckDisk(h.program.session));
  // The warning is counted by its text, because the FAT2 question is recorded among the same
  // dialogs.
  int warnings = 0;
  for (const auto& d : h.platform.Dialogs())
    warnings += d.text == kFatUnreadableText;
  EXPECT_EQ(warnings, 1);
  ASSERT_TRUE(CheckDisk(h.program.session));
  EXPECT_FALSE(h.program.engine.FatUnreadable);
  EXPECT_EQ(h.program.state.SectorArea[40], SectorAreaCode::kUsed);
  // While flagged, marks were kept from the disk.
  h.program.state.FatChanged = true;
  h.program.engine.FatUnreadable = true;
  disk::OpenDevice(h.program.io);
  // Cleared after the device is opened, so that the trace holds just what WriteFatIfChanged sends.
  // It must be empty: while FatUnreadable is set, FatChanged alone must not lead to a write.
  h.ClearTrace();
  WriteFatIfChanged(h.program.session);
  disk::CloseDevice(h.program.io);
  EXPECT_TRUE(h.Trace().empty());
}

}  // namespace
}  // namespace sx::engine

namespace sx::engine {
namespace {

// Whether the disk in the drive is the one the map's FAT was read from, but for the marks.
TEST(EngineRecording, DiskFatMatchesTheMapOnlyWhenItDiffersByMarks) {
  const int kFree = disk::kGeometry1440.SectorNumberAt(30, 1, 7);  // free on the test disk
  constexpr int kUsed = 40;                                        // a cluster of B.BIN
  struct Case {
    const char* what;
    // A diskEntry of -1 leaves the disk's own entry in place, while a mapEntry of 0 is a real
    // value, a free sector.
    int sector, diskEntry, mapEntry;  // sector 0: both as read
    const char* plan;
    bool matches;
  };
  // A difference passes when it lies between free and marked bad, in either direction. A used
  // entry on one side alone means another disk.
  const Case cases[] = {
      {"the same FAT", 0, 0, 0, "", true},
      {"a sector marked bad", kFree, 0, kFatBadMark, "", true},
      {"a bad sector marked good", kFree, kFatBadMark, 0, "", true},
      {"a used sector free in the map", kUsed, -1, 0, "", false},
      {"a free sector used in the map", kFree, 0, 0x123, "", false},
      {"an unreadable FAT", 0, 0, 0, "bad 2\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h(testing::MakeTestDisk(), c.plan);
    PerSector<int> onDisk = testing::FatOf(h.Disk());
    if (c.sector && c.diskEntry >= 0) onDisk[c.sector] = c.diskEntry;
    // The changed FAT is packed and copied in behind the boot sector, at byte 512, where sector 2
    // begins.
    const disk::FatImage image = disk::PackFat(onDisk);
    std::copy(image.begin(), image.end(),
              h.drive->MutableDisk().begin() + disk::kGeometry1440.sectorBytes);
    // The map is taken from the disk after the change, so the two differ in the one entry set
    // next. It comes from the image and not through the drive, so in the unreadable case the map
    // is right and the failed read alone gives false.
    h.program.state.SectorFat = testing::FatOf(h.Disk());
    if (c.sector) h.program.state.SectorFat[c.sector] = c.mapEntry;
    // The comparison reads the FAT through the device, which has to be open around the call.
    disk::OpenDevice(h.program.io);
    EXPECT_EQ(disk::DiskFatDiffersOnlyByMarks(h.program.io, h.program.state), c.matches);
    disk::CloseDevice(h.program.io);
  }
}

}  // namespace
}  // namespace sx::engine
