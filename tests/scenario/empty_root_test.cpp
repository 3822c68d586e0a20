// Every path that writes an empty FAT empties the root directory with it, so no directory entry
// points at freed clusters: EDIT's FORMAT TRACK on track 0 head 0, EDIT's OVERWRITE over the boot
// sector and the FATs, a full format stopped after its first side, and the quick format.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "disk/bios.h"
#include "disk/fat.h"
#include "engine/disk_check.h"
#include "engine/edit.h"
#include "engine/format.h"
#include "engine/recording.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;

// An EDIT run with its ticks' reads off, one action at the cursor, then GO.
void EditOnce(EngineHarness& h, EditRequest code, int head, int sector, int sectorsPerRead) {
  h.program.state.EditOptions[3] = false;
  h.display.start = 1;
  h.program.state.ActiveOperation = Mode::kEdit;
  ASSERT_TRUE(CheckDisk(h.program.session));
  EditAction(h.program.session, EditRequest::kStart);
  h.program.state.SectorsPerRead = sectorsPerRead;
  h.program.state.EditHead = head;
  h.program.state.EditSector = sector;
  EditAction(h.program.session, code);
  EditAction(h.program.session, EditRequest::kStop);
  h.program.state.ActiveOperation = Mode::kNone;
}

void FullFormatStoppedAfterFirstSide(EngineHarness& h) {
  h.platform.OnEveryYield([&](int) {
    if (!h.Requests(disk::bios::kFormat).empty()) h.program.state.ActiveOperation = Mode::kNone;
  });
  h.RunFullFormat();
  EXPECT_EQ(h.Requests(disk::bios::kFormat).size(), 1u);
}

TEST(EmptyRootDirectory, ComesWithEveryEmptyFat) {
  struct Case {
    const char* what;
    std::function<void(EngineHarness&)> run;
  };
  const Case cases[] = {
      {"edit format track 0 head 0",
       [](EngineHarness& h) { EditOnce(h, EditRequest::kFormatTrack, 0, 1, 1); }},
      {"edit overwrite from sector 1",
       [](EngineHarness& h) { EditOnce(h, EditRequest::kOverwrite, 0, 1, 1); }},
      {"edit overwrite of FAT sectors",
       [](EngineHarness& h) { EditOnce(h, EditRequest::kOverwrite, 0, 10, 2); }},
      {"edit overwrite from sector 19",
       [](EngineHarness& h) { EditOnce(h, EditRequest::kOverwrite, 1, 1, 3); }},
      {"full format stopped after its first side", FullFormatStoppedAfterFirstSide},
      {"quick format", [](EngineHarness& h) { h.RunQuickFormat(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h;  // A.TXT and B.BIN in the root directory
    c.run(h);
    const std::string listing = h.MdirDisk();
    EXPECT_NE(listing.find("No files"), std::string::npos) << listing;
    std::string fsck;
    EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
    EXPECT_EQ(testing::FatOf(h.Disk())[40], 0);
  }
}

// An overwrite of 18 sectors from sector 19 keeps the disk's bad mark on sector 2870, whose
// entry lies in the FAT's last sector: both copies still agree afterwards.
TEST(EmptyRootDirectory, AnOverwriteFromSector19LeavesBothFatCopiesAlike) {
  auto disk = testing::MakeTestDisk();
  auto fat = testing::FatOf(disk);
  fat[2870] = 4087;
  const auto table = disk::PackFat(fat);
  std::copy(table.begin(), table.end(), disk.begin() + 512);
  std::copy(table.begin(), table.end(), disk.begin() + 512 * 10);
  EngineHarness h(disk);
  h.program.state.EditOptions[1] = true;  // keep bad marks
  EditOnce(h, EditRequest::kOverwrite, 1, 1, 1);
  const auto after = h.Disk();
  EXPECT_TRUE(std::equal(after.begin() + 512, after.begin() + 512 * 10, after.begin() + 512 * 10));
  EXPECT_EQ(testing::FatOf(after)[2870], 4087);
  std::string fsck;
  EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
}

// STOP before the first side: nothing of the system area was laid down, so the map's FAT (an
// empty disk's) is not written over the files the disk still lists.
TEST(EmptyRootDirectory, AFullFormatStoppedBeforeItsFirstSideWritesNoFat) {
  EngineHarness h;
  const auto before = h.Disk();
  h.platform.OnEveryYield([&](int) { h.program.state.ActiveOperation = Mode::kNone; });
  h.RunFullFormat();
  EXPECT_TRUE(h.Requests(disk::bios::kFormat).empty());
  EXPECT_TRUE(h.Requests(disk::bios::kWrite).empty());
  EXPECT_EQ(h.Disk(), before);
}

}  // namespace
}  // namespace sx::engine
