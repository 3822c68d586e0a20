// The EDIT cursor keys and the saved-file name prompt.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/panel_fake_platform.h"

namespace sx::mainwindow {
namespace {

using testing::PanelRig;
namespace key = platform::key;

// Left and right change the track by one within 0..79 and keep head and sector. Up and down keep
// the track and step by one block; past either end of a side they flip the head, whichever way the
// cursor was going.
TEST(EditKeys, CursorMovesByOneTransferAndWraps) {
  struct Case {
    int track, head, sector, sectorsPerRead, keyCode;
    int trackAfter, headAfter, sectorAfter;
  };
  // SectorsPerRead is a code, not a count: 1, 2, 3 and 4 give steps of 18, 9, 3 and 1 sectors.
  // With code 3, up from sector 7 gives 4. With code 2, up from the unaligned sector 5 would give
  // -4, so the cursor lands on the other side's last block, which starts at 10. A key that is no
  // arrow changes nothing.
  const Case cases[] = {
      {79, 0, 1, 1, key::kRight, 0, 0, 1},
      {0, 1, 1, 1, key::kLeft, 79, 1, 1},
      {40, 0, 1, 1, key::kRight, 41, 0, 1},
      {0, 0, 1, 2, key::kUp, 0, 1, 10},    // first block: last block of the other side
      {0, 1, 10, 2, key::kDown, 0, 0, 1},  // last block: first block of the other side
      {3, 0, 7, 3, key::kUp, 3, 0, 4},
      {3, 1, 16, 3, key::kDown, 3, 0, 1},
      {3, 0, 13, 3, key::kDown, 3, 0, 16},
      {3, 0, 1, 4, key::kUp, 3, 1, 18},
      {3, 0, 18, 4, key::kDown, 3, 1, 1},
      {3, 1, 1, 1, key::kDown, 3, 0, 1},
      {3, 1, 5, 2, key::kUp, 3, 0, 10},  // an unaligned cursor still stays on the disk
      {3, 1, 5, 2, 'A', 3, 1, 5},
  };
  for (const Case& c : cases) {
    render::WindowState s;
    s.EditTrack = c.track;
    s.EditHead = c.head;
    s.EditSector = c.sector;
    s.SectorsPerRead = c.sectorsPerRead;
    MoveEditCursor(s, c.keyCode);
    SCOPED_TRACE(std::to_string(c.track) + " " + std::to_string(c.head) + " " +
                 std::to_string(c.sector) + " key " + std::to_string(c.keyCode));
    EXPECT_EQ(s.EditTrack, c.trackAfter);
    EXPECT_EQ(s.EditHead, c.headAfter);
    EXPECT_EQ(s.EditSector, c.sectorAfter);
  }
}

TEST(EditKeys, KeyReleaseRedrawsOldCellsThenShowsTheCursorOnlyDuringEdit) {
  PanelRig rig;
  render::WindowState& s = rig.state;
  s.EditTrack = 2;
  s.EditHead = 0;
  s.EditSector = 1;
  s.SectorTest[disk::kGeometry1440.SectorNumberAt(2, 0, 1)] = engine::SectorTestCode::kGood;
  // With no edit running, the key must neither move the cursor nor reach the host.
  rig.input.KeyUp(key::kRight);
  EXPECT_EQ(s.EditTrack, 2);
  EXPECT_TRUE(rig.host.calls.empty());

  s.ActiveOperation = engine::Mode::kEdit;
  rig.input.KeyUp(key::kRight);
  EXPECT_EQ(s.EditTrack, 3);
  // The order matters: the first call still names the old position (2, 0, 1), though EditTrack is
  // already 3 once KeyUp returns.
  const std::vector<std::string> expected = {"cells 2 0 1 2", "edit 7"};
  EXPECT_EQ(rig.host.calls, expected);
}

class FileNamePrompt : public ::testing::Test {
 protected:
  FileNamePrompt() { rig.state.SelectedMode = engine::Mode::kRecover; }
  void ClickFileNameButton() { rig.Click(rig.Panel(230, 82)); }
  PanelRig rig;
};

TEST_F(FileNamePrompt, TypedNameIsKeptAsTyped) {
  // The answer is queued before the click because the prompt is answered while the click is being
  // handled.
  rig.platform.QueueInput("backups/Disk-One.sav");
  ClickFileNameButton();
  ASSERT_EQ(rig.platform.Prompts().size(), 1u);
  EXPECT_EQ(rig.platform.Prompts()[0].prompt, "New File Name:");
  EXPECT_EQ(rig.platform.Prompts()[0].title, "Change File Name");
  EXPECT_EQ(rig.platform.Prompts()[0].initial, "SCTRX.SAV");
  EXPECT_EQ(rig.state.SavedFileName, "backups/Disk-One.sav");
  EXPECT_EQ(rig.host.calls.back(), "options 3");
  // The panel shows it in its own upper-case letters, within its 20-character field.
  EXPECT_EQ(PanelFileNameText(rig.state.SavedFileName), "BACKUPS/DISK-ONE.SAV");
  // A longer name loses its tail: the 25 characters here are cut to the first 20, while the name
  // above fits exactly.
  EXPECT_EQ(PanelFileNameText("/home/user/floppies/a.sav"), "/HOME/USER/FLOPPIES/");
}

TEST_F(FileNamePrompt, EmptyAnswerAndCancelKeepTheOldName) {
  rig.state.SavedFileName = "old.sav";
  rig.platform.QueueInput("");
  ClickFileNameButton();
  EXPECT_EQ(rig.state.SavedFileName, "old.sav");
  // nullopt stands for a cancelled prompt, as distinct from an empty answer.
  rig.platform.QueueInput(std::nullopt);
  ClickFileNameButton();
  EXPECT_EQ(rig.state.SavedFileName, "old.sav");
  EXPECT_EQ(rig.platform.Prompts().size(), 2u);
  EXPECT_EQ(rig.platform.Prompts()[1].initial, "old.sav");
}

// Either condition alone must block the prompt, so each is set without the other. The queued
// answer would change the name if a prompt did open.
TEST_F(FileNamePrompt, NoPromptWhileAnOperationRunsOrUnwinds) {
  rig.platform.QueueInput("new.sav");
  rig.state.ActiveOperation = engine::Mode::kRecover;
  ClickFileNameButton();
  rig.state.ActiveOperation = engine::Mode::kNone;
  rig.host.inProgress = true;  // a stopped save still finishing its file
  ClickFileNameButton();
  EXPECT_TRUE(rig.platform.Prompts().empty());
  EXPECT_EQ(rig.state.SavedFileName, "SCTRX.SAV");
}

TEST_F(FileNamePrompt, ReleasedAwayFromTheButtonAsksNothing) {
  rig.platform.QueueInput("new.sav");
  rig.Press(rig.Panel(230, 82));
  EXPECT_EQ(rig.host.calls.back(), "button 3 3 8");
  rig.Release(rig.Panel(5, 5));
  EXPECT_TRUE(rig.platform.Prompts().empty());
  // The release is still reported for the pressed button, with 4 in place of 3, even though the
  // pointer has left it.
  EXPECT_EQ(rig.host.calls.back(), "button 4 3 8");
}

}  // namespace
}  // namespace sx::mainwindow
