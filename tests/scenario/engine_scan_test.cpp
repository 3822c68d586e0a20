// SCAN over the simulated drive: the bad-sector search at every transfer size, marks, skips,
// write-back, STOP, and the FAT written back.
#include <gtest/gtest.h>

#include <set>

#include "disk/bios.h"
#include "engine/disk_check.h"
#include "engine/recording.h"
#include "engine/scan.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::FatOf;

constexpr int kRead = disk::bios::kRead;
constexpr int kWrite = disk::bios::kWrite;
constexpr int kVerify = disk::bios::kVerify;

// Sector 5 of track 10, head 0: a free data sector.
constexpr int kBadSector = 10 * 36 + 5;

// The display counts tracks from 1 while requests and sector numbers count them from 0, so track
// 10 is entered as 11. With start equal to end the scan covers both sides of that one track.
void ScanOnlyTrack(EngineHarness& h, int track) {
  h.display.start = h.display.end = track + 1;
}

// With row 9 on, a failed read is repeated in smaller pieces, 18 sectors, then 9, 3 and 1, until
// the failing sector stands alone. The first three cases fix the whole request list of the bad
// side, so a change in how the search narrows or widens again shows up here.
TEST(EngineScan, SearchFindsTheBadSectorAtEveryTransferSize) {
  struct Case {
    int step;
    // An entry reads count@track/head/sector:status, with status 0 for a good read. In the first
    // case 18 from sector 1 fail, then 9 from 1; 3 from 1 are good, 3 from 4 fail, and single
    // reads leave sector 5 as the bad one. Sectors 7 to 9 then go in one read and 10 to 18 in
    // another.
    std::vector<std::string> side0;  // reads on (10, 0)
    // The other side shows that the search is over: it is read at the user's own step again, 18,
    // 9, 3 or 1 sectors a request, which gives 1, 2, 6 or 18 reads.
    int side1Reads;                  // reads on (10, 1), all good
  };
  const Case cases[] = {
      {1,
       {"18@10/0/1:16", "9@10/0/1:16", "3@10/0/1:0", "3@10/0/4:16", "1@10/0/4:0", "1@10/0/5:16",
        "1@10/0/6:0", "3@10/0/7:0", "9@10/0/10:0"},
       1},
      {2,
       {"9@10/0/1:16", "3@10/0/1:0", "3@10/0/4:16", "1@10/0/4:0", "1@10/0/5:16", "1@10/0/6:0",
        "3@10/0/7:0", "9@10/0/10:0"},
       2},
      {3,
       {"3@10/0/1:0", "3@10/0/4:16", "1@10/0/4:0", "1@10/0/5:16", "1@10/0/6:0", "3@10/0/7:0",
        "3@10/0/10:0", "3@10/0/13:0", "3@10/0/16:0"},
       6},
      {4, {}, 18},
  };
  for (const Case& c : cases) {
    EngineHarness h(testing::MakeTestDisk(), "bad " + std::to_string(kBadSector));
    ScanOnlyTrack(h, 10);
    h.program.state.SectorsPerRead = c.step;
    h.program.state.ScanOptions[9] = true;
    h.program.state.ScanOptions[7] = true;
    // The expected requests are reads, so the test rests on row 4 being on by default and stops
    // here if it is not.
    ASSERT_TRUE(h.program.state.ScanOptions[4]);
    // The disk check is called separately so that the trace can be cleared after it; the requests
    // compared below are then the scan's alone.
    engine::CheckDisk(h.program.session);
    h.ClearTrace();
    h.program.state.ActiveOperation = Mode::kScan;
    ScanDisk(h.program.session);

    // Before its first mark the scan reads the root directory (for the entries that reach
    // sectors the FAT calls free): one-sector reads on track 0, once.
    std::vector<std::string> side0, side1, directory;
    // Whatever lies on neither side of track 10 falls into the directory list, so a stray read on
    // another track fails the track 0 check below instead of passing unseen.
    for (const std::string& r : h.Requests(kRead))
      (r.find("@10/0/") != std::string::npos   ? side0
       : r.find("@10/1/") != std::string::npos ? side1
                                               : directory)
          .push_back(r);
    EXPECT_FALSE(directory.empty()) << "step " << c.step;
    for (const std::string& r : directory)
      EXPECT_EQ(r.substr(0, 4), "1@0/") << r;
    EXPECT_EQ(std::set<std::string>(directory.begin(), directory.end()).size(), directory.size());
    // Single sectors leave nothing to narrow: the side takes 18 reads, one a sector, and index 4
    // is sector 5.
    if (c.step == 4) {
      ASSERT_EQ(side0.size(), 18u);
      EXPECT_EQ(side0[4], "1@10/0/5:16");
    } else {
      EXPECT_EQ(side0, c.side0) << "step " << c.step;
    }
    EXPECT_EQ(static_cast<int>(side1.size()), c.side1Reads) << "step " << c.step;
    // Only the failing sector ends bad; the step is back where the user had it.
    for (int n = 361; n <= 396; ++n)
      EXPECT_EQ(h.program.state.SectorTest[n],
                n == kBadSector ? SectorTestCode::kFailed : SectorTestCode::kGood)
          << n;
    EXPECT_EQ(h.program.state.SectorsPerRead, c.step);
    EXPECT_FALSE(h.program.state.TransferShrunk);
    // The free sector was marked bad, and the mark reached the disk's FAT.
    EXPECT_EQ(h.program.state.SectorArea[kBadSector], SectorAreaCode::kMarkedBad);
    EXPECT_FALSE(h.program.state.FatChanged);
    // 4087 is 0xFF7, the FAT12 entry for a bad cluster. The list is indexed by sector number here,
    // as SectorArea is.
    EXPECT_EQ(FatOf(h.Disk())[kBadSector], 4087) << "step " << c.step;
    std::string fsck;
    EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
    EXPECT_FALSE(h.program.disk.IsOpen());
  }
}

// With row 9 off a failed transfer is not broken up: sector 365 fails the one request for head 0,
// so 361 to 378 are all recorded as failed. Head 1, 379 to 396, is a request of its own and stays
// good.
TEST(EngineScan, WithoutSearchTheWholeSideIsBad) {
  EngineHarness h(testing::MakeTestDisk(), "bad " + std::to_string(kBadSector));
  ScanOnlyTrack(h, 10);
  ASSERT_TRUE(h.RunScan());
  for (int n = 361; n <= 378; ++n)
    EXPECT_EQ(h.program.state.SectorTest[n], SectorTestCode::kFailed);
  for (int n = 379; n <= 396; ++n)
    EXPECT_EQ(h.program.state.SectorTest[n], SectorTestCode::kGood);
  // Row 7 is off by default: nothing marked, nothing written.
  EXPECT_EQ(h.program.state.SectorArea[kBadSector], SectorAreaCode::kFree);
  EXPECT_TRUE(h.Requests(kWrite).empty());
}

// Sector 40 is track 1, head 0, sector 4 (36 + 4). Marking is on and the read fails, yet a sector
// with file data keeps its used area, and with no mark made the trace holds no write at all.
TEST(EngineScan, UsedSectorsAreNeverMarkedAndTheFatIsNotWritten) {
  // Sector 40 lies in B.BIN.
  EngineHarness h(testing::MakeTestDisk(), "bad 40");
  ScanOnlyTrack(h, 1);
  h.program.state.ScanOptions[7] = true;
  ASSERT_TRUE(h.RunScan());
  EXPECT_EQ(h.program.state.SectorTest[40], SectorTestCode::kFailed);
  EXPECT_EQ(h.program.state.SectorArea[40], SectorAreaCode::kUsed);
  EXPECT_TRUE(h.Requests(kWrite).empty());
}

// Sector 185 is 5 * 36 + 5, and start 2 to end 6 covers tracks 1 to 5. Writing after a failed read
// would put bytes that were never read over the file's data; a free side has no data to lose, so
// its write still goes out.
TEST(EngineScan, WriteAndReadSkipsTheWriteOverDataAfterAFailedRead) {
  // Side (1, 0) holds B.BIN and fails; side (5, 0) is free and fails.
  EngineHarness h(testing::MakeTestDisk(), "bad 40\nbad 185");
  h.display.start = 2;
  h.display.end = 6;
  h.program.state.ScanOptions[5] = true;
  ASSERT_TRUE(h.RunScan());
  const auto writes = h.Requests(kWrite);
  // This looks for requests, whatever their result. The leading @ keeps track 1 from matching
  // track 11.
  auto wrote = [&](const std::string& side) {
    for (const auto& w : writes)
      if (w.find(side) != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(wrote("@1/0/1"));
  EXPECT_TRUE(wrote("@5/0/1"));
  EXPECT_TRUE(wrote("@1/1/1"));  // a good read is written back
  // The write-back puts back exactly what was there.
  EXPECT_EQ(testing::SectorOf(h.Disk(), 60), testing::SectorOf(testing::MakeTestDisk(), 60));
}

// With the read row 4 off and the verify row 6 on, each side of track 3 takes a single verify of
// 18 sectors.
TEST(EngineScan, VerifyAloneIssuesNoReadOrWrite) {
  EngineHarness h;
  ScanOnlyTrack(h, 3);
  h.program.state.ScanOptions[4] = false;
  h.program.state.ScanOptions[6] = true;
  engine::CheckDisk(h.program.session);
  h.ClearTrace();
  h.program.state.ActiveOperation = Mode::kScan;
  ScanDisk(h.program.session);
  EXPECT_TRUE(h.Requests(kRead).empty());
  EXPECT_TRUE(h.Requests(kWrite).empty());
  EXPECT_EQ(h.Requests(kVerify), (std::vector<std::string>{"18@3/0/1:0", "18@3/1/1:0"}));
}

TEST(EngineScan, JumpsSidesThatAreAllBad) {
  EngineHarness h;
  ScanOnlyTrack(h, 20);
  engine::CheckDisk(h.program.session);
  // The areas are set after the disk check, so it cannot overwrite them. Head 0 has all 18 sectors
  // marked and is jumped; head 1 has one marked, and its 17 free sectors are enough for the whole
  // side to be read, the marked one included.
  for (int s = 1; s <= 18; ++s) {
    h.program.state.SectorArea[disk::kGeometry1440.SectorNumberAt(20, 0, s)] =
        SectorAreaCode::kMarkedBad;
    h.program.state.SectorArea[disk::kGeometry1440.SectorNumberAt(20, 1, s)] =
        s == 1 ? SectorAreaCode::kMarkedBad : SectorAreaCode::kFree;
  }
  h.ClearTrace();
  h.program.state.ActiveOperation = Mode::kScan;
  ScanDisk(h.program.session);
  EXPECT_EQ(h.Requests(kRead), (std::vector<std::string>{"18@20/1/1:0"}));
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(20, 0, 1)],
            SectorTestCode::kNotTested);
}

// The range is tracks 10 to 79, and STOP comes at sector 433 (12 * 36 + 1), after the bad sector
// on track 10 was marked. RunScan returns true all the same, so OperationDone is what tells a
// stopped scan from a finished one. Tracks 11 and 13 are checked on either side of the stop.
TEST(EngineScan, StopWritesTheMarksMadeSoFarAndClosesTheDevice) {
  EngineHarness h(testing::MakeTestDisk(), "bad " + std::to_string(kBadSector));
  h.display.start = 11;
  h.display.end = 80;
  h.program.state.ScanOptions[7] = true;
  // STOP when the walk has reached track 12.
  h.platform.OnEveryYield([&](int) {
    if (h.program.state.CurrentSector >= disk::kGeometry1440.SectorNumberAt(12, 0, 1))
      h.program.state.ActiveOperation = Mode::kNone;
  });
  ASSERT_TRUE(h.RunScan());
  EXPECT_EQ(FatOf(h.Disk())[kBadSector], 4087);
  EXPECT_FALSE(h.program.disk.IsOpen());
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(13, 0, 1)],
            SectorTestCode::kNotTested);
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(11, 1, 18)],
            SectorTestCode::kGood);
  EXPECT_FALSE(h.program.state.OperationDone);
}

// A search that runs to its end gives the step back; one stopped at single sectors leaves
// SectorsPerRead at 4, and TransferShrunk stays up to tell that this is the search's step.
TEST(EngineScan, StopDuringTheSearchLeavesTheStepRaised) {
  EngineHarness h(testing::MakeTestDisk(), "bad " + std::to_string(kBadSector));
  ScanOnlyTrack(h, 10);
  h.program.state.ScanOptions[9] = true;
  h.platform.OnEveryYield([&](int) {
    if (h.program.state.SectorsPerRead == 4) h.program.state.ActiveOperation = Mode::kNone;
  });
  ASSERT_TRUE(h.RunScan());
  EXPECT_EQ(h.program.state.SectorsPerRead, 4);
  EXPECT_TRUE(h.program.state.TransferShrunk);
  EXPECT_FALSE(h.program.disk.IsOpen());
}

TEST(EngineScan, KeepsGoodSectorsInMemory) {
  EngineHarness h(testing::MakeTestDisk(), "bad 40");
  ScanOnlyTrack(h, 1);
  h.program.state.ScanOptions[10] = true;
  // Single-sector reads keep the failure of sector 40 from taking 41 with it; one read of the
  // whole side would fail for both.
  h.program.state.SectorsPerRead = 4;
  ASSERT_TRUE(h.RunScan());
  const auto disk = testing::MakeTestDisk();
  EXPECT_FALSE(h.program.state.SectorHeld[40]);
  ASSERT_TRUE(h.program.state.SectorHeld[41]);
  const auto held = h.program.state.MemoryImage(41);
  EXPECT_EQ(std::vector<std::uint8_t>(held.begin(), held.end()), testing::SectorOf(disk, 41));
}

// Tracks 0 and 1 are 72 sectors in four requests, while the chart is cleared once and gets two
// points for the two tracks.
TEST(EngineScan, ClocksAfterTheWalkShowNothingLeft) {
  EngineHarness h;
  h.display.start = 1;
  h.display.end = 2;
  ASSERT_TRUE(h.RunScan());
  // Two cylinders at a whole side per request, then the walk rests on its last sector.
  EXPECT_EQ(h.program.state.CurrentSector, 72);
  ASSERT_TRUE(h.display.clocks);
  EXPECT_EQ(h.display.clocks->timeLeft, 0);
  EXPECT_EQ(h.display.clocks->timeElapsed, h.display.clocks->totalTime);
  EXPECT_EQ(h.display.chartPoints, 2);
  EXPECT_EQ(h.display.chartClears, 1);
}

// The range is tracks 77 and 78, ending at sector 2844, but the walk goes on to 2880. Counted from
// the range's end, 2844 - 2880 would leave -36 sectors, so the time left has to be held at zero.
TEST(EngineScan, EndMovedBackDuringTheWalkKeepsTimeLeftAtZeroOrMore) {
  EngineHarness h;
  h.display.start = 78;
  h.display.end = 79;
  // END moves back to track 70 once the walk has taken its range: it runs on to the last track,
  // past the range's end sector.
  bool moved = false;
  h.display.endOverride = [&] { return moved ? 70 : 79; };
  // StartSector turning nonzero is the sign that the walk has taken its range; END reads 79 until
  // a yield sees that, and 70 afterwards.
  h.platform.OnEveryYield([&](int) { moved = h.program.state.StartSector != 0; });
  ASSERT_TRUE(h.RunScan());
  EXPECT_EQ(h.program.state.EndSector, disk::kGeometry1440.SectorNumberAt(78, 1, 18));
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(79, 1, 18)],
            SectorTestCode::kGood);
  ASSERT_TRUE(h.display.clocks);
  // The lowest value shown is checked as well as the last, since a negative time during the walk
  // could be gone by its end.
  EXPECT_EQ(h.display.lowestTimeLeft, 0);
  EXPECT_EQ(h.display.clocks->timeLeft, 0);
}

}  // namespace
}  // namespace sx::engine
