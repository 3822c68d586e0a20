// EDIT over the simulated drive: the ticks under the cursor, the four actions, the cursor's
// realignment, and stop or realign requests that arrive while a request is busy.
#include <gtest/gtest.h>

#include "disk/bios.h"
#include "engine/disk_check.h"
#include "engine/edit.h"
#include "engine/recording.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::FatOf;
using testing::MakeTestDisk;

constexpr int kRead = disk::bios::kRead;
constexpr int kWrite = disk::bios::kWrite;

// The EDIT dispatcher's start: the disk check, then the start request.
void StartEdit(EngineHarness& h, int startTrack) {
  h.display.start = startTrack + 1;
  h.program.state.ActiveOperation = Mode::kEdit;
  ASSERT_TRUE(engine::CheckDisk(h.program.session));
  EditAction(h.program.session, EditRequest::kStart);
  h.ClearTrace();
}

// GO released during the run.
void PressStop(EngineHarness& h) {
  EditAction(h.program.session, EditRequest::kStop);
  h.program.state.ActiveOperation = Mode::kNone;
}

TEST(EngineEdit, DefaultTicksReadTheCursorAndWriteNothing) {
  EngineHarness h;
  StartEdit(h, 20);
  EXPECT_TRUE(h.platform.TimerRunning(kEditTimerId));
  EXPECT_EQ(h.program.state.EditTrack, 20);
  h.platform.RunFor(1000);
  const auto reads = h.Requests(kRead);
  ASSERT_GE(reads.size(), 3u);
  for (const auto& r : reads)
    EXPECT_EQ(r, "18@20/0/1:0");
  EXPECT_TRUE(h.Requests(kWrite).empty());
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(20, 0, 7)],
            SectorTestCode::kGood);
  PressStop(h);
  EXPECT_FALSE(h.platform.TimerRunning(kEditTimerId));
  EXPECT_FALSE(h.program.disk.IsOpen());
  EXPECT_FALSE(h.program.engine.EditRunning);
}

TEST(EngineEdit, SetBadAndGoodChangeTheMapAtOnceAndTheDiskAtStop) {
  EngineHarness h;
  h.program.state.EditOptions[3] = false;  // no ticks' reads
  StartEdit(h, 20);
  EditAction(h.program.session, EditRequest::kSetBad);
  const int first = disk::kGeometry1440.SectorNumberAt(20, 0, 1);
  EXPECT_EQ(h.program.state.SectorArea[first + 17], SectorAreaCode::kMarkedBad);
  EXPECT_TRUE(h.program.state.FatChanged);
  EXPECT_EQ(FatOf(h.Disk())[first], 0);
  EXPECT_FALSE(h.program.state.EditOptions[8]);
  EXPECT_GE(h.display.editOptionDraws, 2);
  // Over used sectors nothing changes.
  h.program.state.EditTrack = 1;
  EditAction(h.program.session, EditRequest::kSetBad);
  EXPECT_EQ(h.program.state.SectorArea[40], SectorAreaCode::kUsed);
  // Good again on part of the marks: a 3-sector cursor on sector 4.
  h.program.state.EditTrack = 20;
  h.program.state.SectorsPerRead = 3;
  h.program.state.EditSector = 4;
  EditAction(h.program.session, EditRequest::kSetGood);
  EXPECT_EQ(h.program.state.SectorArea[first + 3], SectorAreaCode::kFree);
  EXPECT_EQ(h.program.state.SectorArea[first + 6], SectorAreaCode::kMarkedBad);
  PressStop(h);
  const auto fat = FatOf(h.Disk());
  EXPECT_EQ(fat[first], 4087);
  EXPECT_EQ(fat[first + 3], 0);
  EXPECT_EQ(fat[first + 17], 4087);
  EXPECT_EQ(fat[40], FatOf(MakeTestDisk())[40]);
  // The reload rebuilt the map from the disk.
  EXPECT_EQ(h.program.state.SectorArea[first], SectorAreaCode::kMarkedBad);
  EXPECT_FALSE(h.program.state.FatChanged);
}

TEST(EngineEdit, OverwriteOverTheRootDirectoryEmptiesTheFileSystem) {
  EngineHarness h;
  h.program.state.EditOptions[3] = false;
  StartEdit(h, 0);
  h.program.state.EditHead = 1;
  EditAction(h.program.session, EditRequest::kOverwrite);
  PressStop(h);
  const auto disk = h.Disk();
  for (int n = 19; n <= 36; ++n)
    EXPECT_EQ(testing::SectorOf(disk, n), std::vector<std::uint8_t>(512, 0)) << n;
  EXPECT_EQ(FatOf(disk)[40], 0);
  std::string out;
  EXPECT_EQ(h.FsckDisk(&out), 0) << out;
  EXPECT_NE(h.MdirDisk().find("No files"), std::string::npos);
}

TEST(EngineEdit, OverwriteOfTheBootSectorWritesOnlyIt) {
  EngineHarness h;
  h.program.state.EditOptions[3] = false;
  h.program.state.SectorsPerRead = 4;
  StartEdit(h, 0);
  EditAction(h.program.session, EditRequest::kOverwrite);
  EXPECT_EQ(h.Requests(kWrite), (std::vector<std::string>{"1@0/0/1:0"}));
  PressStop(h);
  EXPECT_EQ(h.Disk()[510], 0x55);
  EXPECT_EQ(h.Disk()[511], 0xAA);
}

TEST(EngineEdit, FormatTrackFormatsTheCursorsSideAndKeepsTheTransferSize) {
  EngineHarness h;
  h.program.state.EditOptions[3] = false;
  h.program.state.SectorsPerRead = 3;
  StartEdit(h, 30);
  h.program.state.EditHead = 1;
  h.program.state.EditSector = 7;
  EditAction(h.program.session, EditRequest::kFormatTrack);
  EXPECT_EQ(h.Requests(disk::bios::kFormat), (std::vector<std::string>{"18@30/1/0:0"}));
  EXPECT_EQ(h.program.state.SectorsPerRead, 3);
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(30, 1, 1)],
            SectorTestCode::kGood);
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(30, 1, 18)],
            SectorTestCode::kGood);
  EXPECT_FALSE(h.program.state.EditOptions[6]);
  PressStop(h);
  EXPECT_EQ(testing::SectorOf(h.Disk(), disk::kGeometry1440.SectorNumberAt(30, 1, 5)),
            std::vector<std::uint8_t>(512, 0xF6));
}

TEST(EngineEdit, WriteTicksOnlyOverSectorsWithoutData) {
  EngineHarness h;
  h.program.state.EditOptions[3] = false;
  h.program.state.EditOptions[4] = true;
  StartEdit(h, 1);  // B.BIN
  h.platform.RunFor(300);
  EXPECT_TRUE(h.Requests(kWrite).empty());
  h.program.state.EditTrack = 40;  // free
  h.platform.RunFor(300);
  const auto writes = h.Requests(kWrite);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes[0], "18@40/0/1:0");
  PressStop(h);
  EXPECT_EQ(testing::SectorOf(h.Disk(), disk::kGeometry1440.SectorNumberAt(40, 0, 9)),
            std::vector<std::uint8_t>(512, 0xF6));
}

TEST(EngineEdit, AlignCursorToTheTransferSize) {
  struct Case {
    int step, sector, expected;
  };
  EngineHarness h;
  h.program.state.EditOptions[3] = false;
  StartEdit(h, 5);
  for (Case c : {Case{2, 5, 1}, Case{2, 6, 10}, Case{3, 8, 7}, Case{3, 18, 16}, Case{1, 12, 1},
                 Case{4, 13, 13}}) {
    h.program.state.SectorsPerRead = c.step;
    h.program.state.EditSector = c.sector;
    EditAction(h.program.session, EditRequest::kAlignCursor);
    EXPECT_EQ(h.program.state.EditSector, c.expected) << c.step << " " << c.sector;
  }
  PressStop(h);
}

TEST(EngineEdit, StopWhileATickIsBusyIsCarriedOutWhenItEnds) {
  EngineHarness h;
  StartEdit(h, 20);
  EditAction(h.program.session, EditRequest::kSetBad);  // a mark to write at the stop
  bool pressed = false;
  h.platform.OnEveryYield([&](int) {
    if (!pressed && h.program.state.EditBusy) {
      pressed = true;
      PressStop(h);
      EXPECT_TRUE(h.program.engine.EditRunning);  // held, not yet done
    }
  });
  h.platform.RunFor(200);
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(h.program.engine.EditRunning);
  EXPECT_FALSE(h.platform.TimerRunning(kEditTimerId));
  EXPECT_FALSE(h.program.disk.IsOpen());
  EXPECT_EQ(FatOf(h.Disk())[disk::kGeometry1440.SectorNumberAt(20, 0, 1)], 4087);
  // The tick that was busy finished its read first; nothing ran after the stop.
  const auto reads = h.Requests(kRead);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.front(), "18@20/0/1:0");
  const std::size_t requests = h.Trace().size();
  h.platform.RunFor(500);
  EXPECT_EQ(h.Trace().size(), requests);
}

// A key moving the cursor during the yield before a tick's read: the tick reads nothing, the
// cursor shows at its new place when the tick ends, and the next tick reads the new place.
TEST(EngineEdit, ACursorMovedDuringATickIsShownWhenTheTickEnds) {
  EngineHarness h;
  StartEdit(h, 20);
  bool moved = false;
  h.platform.OnEveryYield([&](int) {
    if (!moved && h.program.state.EditBusy) {
      moved = true;
      h.program.state.EditTrack = 21;  // a key release: its redraw request is dropped
      EditAction(h.program.session, EditRequest::kShowCursor);
    }
  });
  h.platform.RunFor(60);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(h.Requests(kRead).empty());
  ASSERT_TRUE(h.display.position);
  EXPECT_EQ(h.display.position->track, 21);
  bool cursorDrawn = false;
  for (const auto& c : h.display.testCells)
    if (c.code == SectorTestCode::kEditCursor && c.track == 21) cursorDrawn = true;
  EXPECT_TRUE(cursorDrawn);
  h.platform.RunFor(60);
  ASSERT_FALSE(h.Requests(kRead).empty());
  EXPECT_EQ(h.Requests(kRead).front(), "18@21/0/1:0");
  PressStop(h);
}

TEST(EngineEdit, RealignWhileBusyIsHeldAndTheTickKeepsItsOwnCursor) {
  EngineHarness h;
  h.program.state.SectorsPerRead = 4;
  StartEdit(h, 20);
  h.program.state.EditSector = 5;
  bool changed = false;
  h.platform.OnEveryYield([&](int) {
    if (!changed && h.program.state.EditBusy) {
      changed = true;
      // The selector during the tick's yield: 9 sectors, then the realignment and the redraw.
      h.program.state.SectorsPerRead = 2;
      EditAction(h.program.session, EditRequest::kAlignCursor);
      EditAction(h.program.session, EditRequest::kShowCursor);
      EditAction(h.program.session, EditRequest::kSetBad);  // held too, at the realigned cursor
    }
  });
  h.platform.RunFor(60);
  ASSERT_TRUE(changed);
  EXPECT_EQ(h.program.state.EditSector, 1);
  EXPECT_EQ(h.program.state.SectorArea[disk::kGeometry1440.SectorNumberAt(20, 0, 1)],
            SectorAreaCode::kMarkedBad);
  EXPECT_EQ(h.program.state.SectorArea[disk::kGeometry1440.SectorNumberAt(20, 0, 9)],
            SectorAreaCode::kMarkedBad);
  EXPECT_EQ(h.program.state.SectorArea[disk::kGeometry1440.SectorNumberAt(20, 0, 10)],
            SectorAreaCode::kFree);
  h.platform.RunFor(400);
  const auto reads = h.Requests(kRead);
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads[0], "1@20/0/5:0");  // the busy tick kept the cursor it started with
  EXPECT_EQ(reads[1], "9@20/0/1:0");
  // The cursor drawn after the realignment covers sectors 1..9 of the side.
  bool cursorDrawn = false;
  for (const auto& c : h.display.testCells)
    if (c.code == SectorTestCode::kEditCursor && c.track == 20 && c.sector == 9) cursorDrawn = true;
  EXPECT_TRUE(cursorDrawn);
  PressStop(h);
}

TEST(EngineEdit, ActionsPressedDuringATickAreCarriedOutOnceEachInOrderAtTheirCursors) {
  EngineHarness h;
  StartEdit(h, 20);
  bool pressed = false;
  h.platform.OnEveryYield([&](int) {
    if (pressed || !h.program.state.EditBusy) return;
    pressed = true;
    // While the default tick reads: SET AS BAD on track 20, then the cursor goes to track 22
    // for FORMAT TRACK, SET AS BAD and SET AS GOOD.
    EditAction(h.program.session, EditRequest::kSetBad);
    h.program.state.EditTrack = 22;
    EditAction(h.program.session, EditRequest::kFormatTrack);
    EditAction(h.program.session, EditRequest::kSetBad);
    EditAction(h.program.session, EditRequest::kSetGood);
    EXPECT_EQ(h.program.state.SectorArea[disk::kGeometry1440.SectorNumberAt(20, 0, 1)],
              SectorAreaCode::kFree);  // not yet
  });
  h.platform.RunFor(60);
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(h.program.engine.EditActionsHeld.empty());
  for (int sector : {1, 18}) {
    EXPECT_EQ(h.program.state.SectorArea[disk::kGeometry1440.SectorNumberAt(20, 0, sector)],
              SectorAreaCode::kMarkedBad)
        << sector;
    // Marked, then set good again: the order pressed.
    EXPECT_EQ(h.program.state.SectorArea[disk::kGeometry1440.SectorNumberAt(22, 0, sector)],
              SectorAreaCode::kFree)
        << sector;
  }
  // The tick whose cursor moved during its yield read nothing; the actions came, with exactly
  // one format of track 22's side.
  EXPECT_TRUE(h.Requests(kRead).empty());
  const auto formats = h.Requests(disk::bios::kFormat);
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats.front(), "18@22/0/0:0");  // a track format names no sector
  PressStop(h);
  EXPECT_EQ(FatOf(h.Disk())[disk::kGeometry1440.SectorNumberAt(20, 0, 1)], 4087);
  EXPECT_NE(FatOf(h.Disk())[disk::kGeometry1440.SectorNumberAt(22, 0, 1)], 4087);
}

}  // namespace
}  // namespace sx::engine
