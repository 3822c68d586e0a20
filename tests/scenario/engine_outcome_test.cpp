// How every operation ends: done, stopped, refused or failed, with the counts a report needs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/disk_check.h"
#include "engine/edit.h"
#include "engine/outcome.h"
#include "engine/recording.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::MakeTestDisk;

// STOP pressed once the walk has passed track 2.
void StopAfterTrackTwo(EngineHarness& h) {
  // SectorNumberAt(2, 0, 1) is 2 x 36 + 1 = 73, so the stop comes at the first yield that finds
  // CurrentSector above 73. The exact sector depends on when the operation yields, so the stopped
  // cases leave some counts open.
  h.platform.OnEveryYield([&h](int) {
    if (h.program.state.CurrentSector > disk::kGeometry1440.SectorNumberAt(2, 0, 1))
      h.program.state.ActiveOperation = Mode::kNone;
  });
}

struct Expected {
  Ending ending;
  int good, recovered, unreadable, notRead;  // -1: not checked
};

// Endings are compared by name, so a failed check prints words. An expected count of 0 is still
// checked; a negative one is passed over.
void ExpectOutcome(const Outcome& got, const Expected& want, const std::string& what) {
  EXPECT_EQ(EndingName(got.ending), EndingName(want.ending)) << what;
  if (want.good >= 0) {
    EXPECT_EQ(got.good, want.good) << what;
  }
  if (want.recovered >= 0) {
    EXPECT_EQ(got.recovered, want.recovered) << what;
  }
  if (want.unreadable >= 0) {
    EXPECT_EQ(got.unreadable, want.unreadable) << what;
  }
  if (want.notRead >= 0) {
    EXPECT_EQ(got.notRead, want.notRead) << what;
  }
}

// Each row runs on a harness of its own. Its run function sets the state and queues the dialog
// answers before it starts the operation, which asks for them while it runs.
TEST(OperationOutcome, EveryOperationSaysHowItEnded) {
  struct Case {
    const char* what;
    const char* faults;
    // Both go to the harness. Without a track format the operation is refused with every count 0;
    // when the drive refuses the format it fails with all 2880 sectors not read.
    bool formatsTracks, refusesFormat;
    std::function<void(EngineHarness&)> run;
    Expected expected;
  };
  const Case cases[] = {
      {"scan of a good disk",
       "",
       true,
       false,
       [](EngineHarness& h) { h.RunScan(); },
       {Ending::kDone, 2880, 0, 0, 0}},
      // A whole-side transfer over sector 60 fails as a whole.
      {"scan over a bad sector",
       "bad 60",
       true,
       false,
       [](EngineHarness& h) { h.RunScan(); },
       {Ending::kDone, 2862, 0, 18, 0}},
      {"scan stopped",
       "",
       true,
       false,
       [](EngineHarness& h) {
         // The hook must be set first, as RunScan comes back only once the scan has ended.
         StopAfterTrackTwo(h);
         h.RunScan();
       },
       {Ending::kStopped, -1, 0, 0, -1}},
      {"scan after an abandoned disk check",
       "",
       true,
       false,
       [](EngineHarness& h) {
         // With no disk in the drive the check cannot succeed, and Abort ends the scan before its
         // walk: no sector is counted, not even as not read.
         h.drive->Eject();
         h.platform.QueueAnswer(platform::MessageResult::Abort);
         h.RunScan();
       },
       {Ending::kRefused, 0, 0, 0, 0}},
      {"full format",
       "",
       true,
       false,
       [](EngineHarness& h) { h.RunFullFormat(); },
       {Ending::kDone, 2880, 0, 0, 0}},
      {"full format on a drive without a track format",
       "",
       false,
       false,
       [](EngineHarness& h) {
         h.platform.QueueAnswer(platform::MessageResult::Ok);
         h.RunFullFormat();
       },
       {Ending::kRefused, 0, 0, 0, 0}},
      {"full format the drive refuses",
       "",
       true,
       true,
       [](EngineHarness& h) {
         h.platform.QueueAnswer(platform::MessageResult::Ok);
         h.RunFullFormat();
       },
       {Ending::kFailed, 0, 0, 0, 2880}},
      {"quick format",
       "",
       true,
       false,
       [](EngineHarness& h) { h.RunQuickFormat(); },
       {Ending::kDone, 0, 0, 0, 0}},
      // The weak sector is read on its fifth attempt, after the search and one retry. JUMP
      // skips the free sides from track 3, head 1 on: not read, never counted good.
      {"save over a weak sector",
       "weak 40 4",
       true,
       false,
       [](EngineHarness& h) {
         h.program.state.SavedFileName = h.dir.Path("W.SAV");
         h.program.state.RetryCounter = 3;
         // Seven sides are read, tracks 0 to 2 and head 0 of track 3: 7 x 18 = 126 good sectors,
         // the recovered one among them, which leaves 2880 - 126 = 2754 not read.
         h.RunSave();
       },
       {Ending::kDone, 7 * 18, 1, 0, 2880 - 7 * 18}},
      {"save stopped",
       "",
       true,
       false,
       [](EngineHarness& h) {
         h.program.state.SavedFileName = h.dir.Path("S.SAV");
         StopAfterTrackTwo(h);
         h.RunSave();
       },
       {Ending::kStopped, -1, 0, 0, -1}},
      {"save into a directory",
       "",
       true,
       false,
       [](EngineHarness& h) {
         h.program.state.SavedFileName = h.dir.Root();
         h.platform.QueueAnswer(platform::MessageResult::Ok);
         h.RunSave();
       },
       {Ending::kRefused, 0, 0, 0, 0}},
      {"load of a missing file",
       "",
       true,
       false,
       [](EngineHarness& h) {
         h.program.state.SavedFileName = h.dir.Path("NONE.SAV");
         h.platform.QueueAnswer(platform::MessageResult::Ok);  // data on the disk: go on
         h.platform.QueueAnswer(platform::MessageResult::Ok);  // the file cannot be read
         h.RunLoad();
       },
       {Ending::kRefused, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EngineHarness h(MakeTestDisk(), c.faults, c.formatsTracks, c.refusesFormat);
    c.run(h);
    ExpectOutcome(h.outcome, c.expected, c.what);
    const Outcome& o = h.outcome;
    // A refused operation counts nothing, so its counts cannot add up to the disk. The stopped
    // rows, with notRead at -1, are checked by their sum instead.
    if (o.ending != Ending::kRefused && c.expected.notRead < 0) {
      EXPECT_GT(o.notRead, 0) << c.what;
      // The recovered count stays out of the sum because those sectors are already in good.
      EXPECT_EQ(o.good + o.unreadable + o.notRead, 2880) << c.what;
    }
    EXPECT_EQ(h.platform.UnansweredDialogs(), 0) << c.what;
  }
}

TEST(OperationOutcome, ALoadOfASavedImageIsDone) {
  EngineHarness saver;
  saver.program.state.SavedFileName = saver.dir.Path("RT.SAV");
  // Asserted, because the load below needs this file.
  ASSERT_TRUE(saver.RunSave());
  ExpectOutcome(saver.outcome, {Ending::kDone, 7 * 18, 0, 0, 2880 - 7 * 18}, "save");

  EngineHarness h(MakeTestDisk(false));
  h.program.state.SavedFileName = saver.dir.Path("RT.SAV");
  h.RunLoad();
  EXPECT_EQ(EndingName(h.outcome.ending), "done");
  EXPECT_GT(h.outcome.good, 0);
  EXPECT_EQ(h.outcome.unreadable, 0);
}

TEST(OperationOutcome, AnEditRunKeepsWhatItTestedWhenItStops) {
  EngineHarness h(MakeTestDisk(), "bad 380");  // track 10, head 1, sector 2
  // The display counts tracks from 1, so 11 is track 10, and the bad sector (10 x 36 + 18 + 2 =
  // 380) lies on the first track of the run.
  h.display.start = 11;
  h.program.state.ActiveOperation = Mode::kEdit;
  ASSERT_TRUE(CheckDisk(h.program.session));
  EditAction(h.program.session, EditRequest::kStart);
  h.platform.RunFor(1000);
  // There is no outcome while the run goes on; it appears once the run has been stopped.
  EXPECT_FALSE(h.program.engine.LastOutcome);
  EditAction(h.program.session, EditRequest::kStop);
  h.program.state.ActiveOperation = Mode::kNone;
  ASSERT_TRUE(h.program.engine.LastOutcome);
  const Outcome& o = *h.program.engine.LastOutcome;
  // An edit run that is stopped reports done, where a stopped scan or save reports stopped.
  EXPECT_EQ(EndingName(o.ending), "done");
  EXPECT_GT(o.good, 0);
  // The sum covers the whole disk, so tracks before the start cursor are counted too, as not read.
  EXPECT_EQ(o.good + o.unreadable + o.notRead, 2880);
}

}  // namespace
}  // namespace sx::engine
