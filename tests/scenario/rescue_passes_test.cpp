// The save in passes (the terminal's rescue) over the simulated drive, and the window's save
// with a retry count of 0: the exact requests, in order, on small fault plans.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <map>

#include "disk/bios.h"
#include "engine/disk_check.h"
#include "engine/option_rows.h"
#include "engine/recording.h"
#include "engine/save_image.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::ReadEngineFile;
using testing::SavedFileSector;
using testing::SectorOf;

constexpr int kRead = disk::bios::kRead;

// A harness set for a save of the whole disk: every transfer read (no JUMP), the search on.
struct PassHarness {
  explicit PassHarness(const std::string& plan, int retries, bool inPasses = true,
                       testing::HarnessDrive drive = testing::HarnessDrive::kFloppy)
      : h(testing::MakeTestDisk(), plan, true, false, drive) {
    SharedState& s = h.program.state;
    s.SavedFileName = h.dir.Path("DISK.SAV");
    s.RetryCounter = retries;
    s.RecoverOptions[recover_row::kJumpBad] = false;
    s.RecoverOptions[recover_row::kSearch] = true;
    h.program.engine.Rescue.inPasses = inPasses;
  }
  // The disk check, then the save with the trace started afresh between them.
  std::vector<std::string> SaveAfterCheck() {
    h.program.state.ActiveOperation = Mode::kRecover;
    h.display.start = 1;
    EXPECT_TRUE(CheckDisk(h.program.session));
    checkReads = h.Requests(kRead);
    h.ClearTrace();
    h.outcome = SaveDiskImage(h.program.session);
    h.program.state.ActiveOperation = Mode::kNone;
    return h.Requests(kRead);
  }
  EngineHarness h;
  std::vector<std::string> checkReads;
};

std::vector<std::string> RequestsOnSide(const std::vector<std::string>& reads,
                                        const std::string& side) {
  std::vector<std::string> out;
  for (const std::string& r : reads)
    if (r.find("@" + side + "/") != std::string::npos) out.push_back(r);
  return out;
}

TEST(RescuePasses, TheReadPassTakesAFailedTransfersGoodSectorsAndTheRetryPassesComeLast) {
  // 60 is track 1, head 1, sector 6: dead. 2000 (track 55, head 1, sector 2) gives in on its
  // third read.
  PassHarness p("bad 60\nweak 2000 2", 3);
  const std::vector<std::string> reads = p.SaveAfterCheck();
  // The failed transfer: the drive says five sectors came through before the dead one; they
  // are kept, the dead one left for the retry passes and the rest read next. That read reached
  // the dead sector once: three retries are left.
  EXPECT_EQ(RequestsOnSide(reads, "1/1"),
            (std::vector<std::string>{"18@1/1/1:16", "12@1/1/7:0", "1@1/1/6:16", "1@1/1/6:16",
                                      "1@1/1/6:16"}));
  // The read pass reads the whole disk first, in drive order; then each retry pass reads the
  // sectors still unreadable, one a request, in drive order: the weak one is read good by the
  // second.
  const auto last = std::find(reads.begin(), reads.end(), "18@79/1/1:0");
  ASSERT_NE(last, reads.end());
  EXPECT_EQ(std::vector<std::string>(last + 1, reads.end()),
            (std::vector<std::string>{"1@1/1/6:16", "1@55/1/2:16", "1@1/1/6:16", "1@55/1/2:0",
                                      "1@1/1/6:16"}));
  const SharedState& s = p.h.program.state;
  EXPECT_EQ(s.SectorTest[60], SectorTestCode::kFailed);
  EXPECT_EQ(s.SectorTest[2000], SectorTestCode::kGood);
  EXPECT_EQ(p.h.outcome.recovered, 1);
  // What each pass did, for the report.
  const std::vector<PassRecord>& passes = p.h.program.engine.Rescue.passes;
  ASSERT_EQ(passes.size(), 4u);
  EXPECT_EQ(passes[0].pass, 0);
  EXPECT_EQ(passes[0].read, passes[0].sectors - 2);
  EXPECT_EQ(passes[1].pass, 1);
  EXPECT_EQ(passes[1].sectors, 2);
  EXPECT_EQ(passes[1].read, 0);
  EXPECT_EQ(passes[2].sectors, 2);
  EXPECT_EQ(passes[2].read, 1);
  EXPECT_EQ(passes[3].sectors, 1);
  EXPECT_EQ(passes[3].read, 0);
  for (const PassRecord& pass : passes)
    EXPECT_GT(pass.driveTimeMs, 0) << "pass " << pass.pass;
  // Every readable sector is the disk's in the file.
  const auto file = ReadEngineFile(p.h.dir.Path("DISK.SAV"));
  const auto original = testing::MakeTestDisk();
  for (int n = 1; n <= 2880; ++n)
    if (n != 60) {
      ASSERT_EQ(SavedFileSector(file, n), SectorOf(original, n)) << "sector " << n;
    }
  EXPECT_EQ(SavedFileSector(file, 60), std::vector<std::uint8_t>(512, 0));
}

TEST(RescuePasses, WithNoRetriesEveryReadableSectorOfADenseFaultIsKept) {
  // Every 7th sector dead from sector 35 on: no transfer of the data area reads whole.
  std::string plan;
  for (int n = 35; n <= 2880; n += 7)
    plan += "bad " + std::to_string(n) + "\n";
  PassHarness p(plan, 0);
  const std::vector<std::string> reads = p.SaveAfterCheck();
  const SharedState& s = p.h.program.state;
  const auto file = ReadEngineFile(p.h.dir.Path("DISK.SAV"));
  const auto original = testing::MakeTestDisk();
  int dead = 0;
  for (int n = 1; n <= 2880; ++n) {
    const bool isDead = n >= 35 && (n - 35) % 7 == 0;
    dead += isDead;
    ASSERT_EQ(s.SectorTest[n], isDead ? SectorTestCode::kFailed : SectorTestCode::kGood) << n;
    if (!isDead) {
      ASSERT_EQ(SavedFileSector(file, n), SectorOf(original, n)) << "sector " << n;
    }
  }
  // No retry: each failed read stopped at another dead sector, none was read twice.
  EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                          [](const std::string& r) { return r.ends_with(":16"); }),
            dead);
  EXPECT_EQ(p.h.program.engine.Rescue.passes.size(), 1u);
}

TEST(RescuePasses, NothingTheDiskCheckReadIsReadAgainAndADeadFatSectorsTwinOnce) {
  // 5 (FAT 1) dead: the FAT load reads FAT 2 instead, and its sector 14 stands in for it.
  PassHarness p("bad 5", 2);
  const std::vector<std::string> reads = p.SaveAfterCheck();
  // Which sectors the good reads of the check and of the save covered, and how often: each
  // once, the check's not again by the save.
  std::map<int, int> byCheck, bySave;
  const std::pair<const std::vector<std::string>*, std::map<int, int>*> lists[] = {
      {&p.checkReads, &byCheck}, {&reads, &bySave}};
  for (auto [list, covered] : lists)
    for (const std::string& r : *list) {
      if (!r.ends_with(":0")) continue;
      int count = 0, track = 0, head = 0, sector = 0;
      ASSERT_EQ(std::sscanf(r.c_str(), "%d@%d/%d/%d", &count, &track, &head, &sector), 4);
      for (int i = 0; i < count; ++i)
        ++(*covered)[disk::kGeometry1440.SectorNumberAt(track, head, sector + i)];
    }
  for (int n = 1; n <= 2880; ++n) {
    ASSERT_LE(bySave[n], byCheck[n] > 0 || n == 5 ? 0 : 1) << "sector " << n;
    ASSERT_EQ(bySave[n] + (byCheck[n] > 0), n == 5 ? 0 : 1) << "sector " << n;
  }
  // The FAT load found the dead sector unreadable, read alone: the save reads it only in its
  // two retry passes, after its read pass.
  EXPECT_EQ(std::count(p.checkReads.begin(), p.checkReads.end(), "1@0/0/5:16"), 1);
  const auto last = std::find(reads.begin(), reads.end(), "18@79/1/1:0");
  EXPECT_EQ(std::count(reads.begin(), last, "1@0/0/5:16"), 0);
  EXPECT_EQ(std::count(last, reads.end(), "1@0/0/5:16"), 2);
  EXPECT_EQ(p.h.program.engine.FatStandIns, std::vector<int>{5});
  const auto file = ReadEngineFile(p.h.dir.Path("DISK.SAV"));
  EXPECT_EQ(SavedFileSector(file, 5), SectorOf(testing::MakeTestDisk(), 14));
}

TEST(RescuePasses, AContinueReadsItsUnreadSectorsBeforeItRetriesItsUnreadableOnes) {
  // An earlier run read tracks 0..39 but found 60 unreadable; 60 reads good now.
  PassHarness p("", 2);
  SharedState& s = p.h.program.state;
  const auto original = testing::MakeTestDisk();
  for (int n = 1; n <= disk::kGeometry1440.SectorNumberAt(39, 1, 18); ++n) {
    if (n == 60) {
      p.h.program.engine.Rescue.knownUnreadable[n] = true;
      continue;
    }
    const auto bytes = SectorOf(original, n);
    std::copy(bytes.begin(), bytes.end(), s.MemoryImage(n).begin());
    s.SectorHeld[n] = true;
  }
  const std::vector<std::string> reads = p.SaveAfterCheck();
  // Tracks 40..79 first, then the retry of 60, which is read once and good.
  ASSERT_EQ(reads.size(), 81u);
  EXPECT_EQ(reads.front(), "18@40/0/1:0");
  EXPECT_EQ(reads[79], "18@79/1/1:0");
  EXPECT_EQ(reads.back(), "1@1/1/6:0");
  EXPECT_EQ(s.SectorTest[60], SectorTestCode::kGood);
  EXPECT_EQ(p.h.outcome.recovered, 1);
}

TEST(RescuePasses, TheRetryTimeEndsTheRetryPassesAndKeepsWhatWasRead) {
  PassHarness p("bad 60\nbad 61", 200);
  // Each dead sector's read takes the simulated drive over a second: 3 s of retries.
  p.h.program.engine.Rescue.retryTimeMs = 3000;
  const std::vector<std::string> reads = p.SaveAfterCheck();
  const RescuePlan& plan = p.h.program.engine.Rescue;
  EXPECT_TRUE(plan.retryTimeRanOut);
  ASSERT_GE(plan.passes.size(), 2u);
  double retryTime = 0;
  for (std::size_t i = 1; i < plan.passes.size(); ++i)
    retryTime += plan.passes[i].driveTimeMs;
  EXPECT_GE(retryTime, 3000);
  EXPECT_LT(plan.passes.size(), 20u);
  // The retries stopped, but the save ran to its end: the image holds every readable sector.
  EXPECT_EQ(p.h.outcome.ending, Ending::kDone);
  EXPECT_EQ(p.h.outcome.unreadable, 2);
  EXPECT_EQ(p.h.outcome.good, 2878);
  EXPECT_TRUE(std::filesystem::exists(p.h.dir.Path("DISK.SAV")));
  const long retries = std::count(reads.begin(), reads.end(), "1@1/1/6:16") - 1;
  EXPECT_GE(retries, 1);
  EXPECT_LT(retries, 200);
}

// The reads and seeks after the read pass's last transfer, a seek as "seek@track/head/sector".
std::vector<std::string> RetryRequests(const EngineHarness& h) {
  std::vector<std::string> out;
  bool retrying = false;
  for (const testing::EngineTraceEntry& e : h.Trace()) {
    const std::string at =
        std::to_string(e.track) + "/" + std::to_string(e.head) + "/" + std::to_string(e.sector);
    if (e.function == kRead && retrying)
      out.push_back(std::to_string(e.count) + "@" + at + ":" + std::to_string(e.status));
    if (e.function == disk::bios::kSeek) out.push_back("seek@" + at);
    if (e.function == kRead && e.count == 18 && e.track == 79 && e.head == 1) retrying = true;
  }
  return out;
}

TEST(RescuePasses,
     EveryKthFailedReadOfASectorIsFollowedByASeekAwayAndBackUnlessTheHeadLeftItsTrack) {
  const std::string r60 = "1@1/1/6:16", ok60 = "1@1/1/6:0", seek60 = "seek@1/1/6";
  const std::string r2000 = "1@55/1/2:16";
  struct Case {
    const char* plan;
    int retries, seekRetries;
    std::vector<std::string> requests;
    bool recovered;
  };
  const Case cases[] = {
      // Dead: after the read pass's read and two retries, a seek; again after three more.
      {"bad 60", 6, 3, {r60, r60, seek60, r60, r60, r60, seek60, r60}, false},
      {"bad 60", 4, 2, {r60, seek60, r60, r60, seek60, r60}, false},
      {"bad 60", 4, 0, {r60, r60, r60, r60}, false},
      // Off track until the head came back twice: the read pass's walk on to track 79 and back
      // is the first return, the seek after the third failed read the second.
      {"offtrack 60 2", 6, 3, {r60, r60, seek60, ok60}, true},
      {"offtrack 60 2", 6, 0, {r60, r60, r60, r60, r60, r60}, false},
      // Two sectors on other tracks: each retry pass moves the head between them, no seek.
      {"offtrack 60 3\nbad 2000", 4, 3, {r60, r2000, r60, r2000, ok60, r2000, r2000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plan) + ", --seek-retries " + std::to_string(c.seekRetries));
    PassHarness p(c.plan, c.retries);
    p.h.program.engine.Rescue.seekRetries = c.seekRetries;
    p.SaveAfterCheck();
    EXPECT_EQ(RetryRequests(p.h), c.requests);
    EXPECT_EQ(p.h.program.state.SectorTest[60],
              c.recovered ? SectorTestCode::kGood : SectorTestCode::kFailed);
  }
}

TEST(RescuePasses, ARetryPassReadsACylindersSectorsInTheOrderTheyPassUnderTheHeads) {
  // Track 1: sectors 4 and 12 of head 0 and sector 8 of head 1 dead; track 55: sector 3 of
  // head 0 and sector 2 of head 1. Each retry pass reads a cylinder in one turn, from its first
  // sector in drive order on, the head switch between: never a second turn for the other head.
  PassHarness p("bad 40\nbad 48\nbad 62\nbad 1983\nbad 2000", 2);
  p.h.program.engine.Rescue.seekRetries = 0;
  p.SaveAfterCheck();
  const std::vector<std::string> pass = {"1@1/0/4:16", "1@1/1/8:16", "1@1/0/12:16", "1@55/0/3:16",
                                         "1@55/1/2:16"};
  std::vector<std::string> twice = pass;
  twice.insert(twice.end(), pass.begin(), pass.end());
  EXPECT_EQ(RetryRequests(p.h), twice);
}

TEST(RescuePasses, TheWindowsRetriesInPlaceMoveTheHeadAwayAndBackAfterEveryKthFailedRead) {
  const std::string r60 = "1@1/1/6:16", ok60 = "1@1/1/6:0", seek60 = "seek@1/1/6";
  struct Case {
    const char* plan;
    int seekRetries;
    std::vector<std::string> requests;  // of sector 60 once the search has reached it alone
  };
  const Case cases[] = {
      {"bad 60", 3, {r60, r60, r60, seek60, r60, r60, r60, seek60, r60}},
      {"bad 60", 0, {r60, r60, r60, r60, r60, r60, r60}},
      {"offtrack 60 1", 3, {r60, r60, r60, seek60, ok60}},
      {"offtrack 60 1", 0, {r60, r60, r60, r60, r60, r60, r60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plan) + ", seek after " + std::to_string(c.seekRetries));
    PassHarness p(c.plan, 6, false);
    p.h.program.engine.Rescue.seekRetries = c.seekRetries;
    p.SaveAfterCheck();
    std::vector<std::string> requests;
    for (const testing::EngineTraceEntry& e : p.h.Trace()) {
      if (e.track != 1 || e.head != 1 || e.sector != 6) continue;
      if (e.function == disk::bios::kSeek) requests.push_back(seek60);
      if (e.function == kRead && e.count == 1) requests.push_back(e.status == 0 ? ok60 : r60);
    }
    EXPECT_EQ(requests, c.requests);
  }
}

TEST(RescuePasses, ASectorWhoseFailedReadsHandOverBytesIsSavedWithTheirMajority) {
  // 60's data field fails its CRC at every read, 8 bits flipped each time.
  struct Case {
    int retries;
    bool inPasses, salvage;
    int reads;      // that handed the sector's bytes over
    int wrongBits;  // bits of the saved sector unlike the disk's; -1: zeros
  };
  const Case cases[] = {
      {4, true, true, 5, 0},   // five reads: the majority is the disk's own
      {2, false, true, 4, 0},  // the window's: the transfer's that stopped there, three alone
      {0, true, true, 1, 8},   // one read: its bytes as they came
      {4, true, false, 5, -1}, {2, false, false, 4, -1},
  };
  const auto original = testing::MakeTestDisk();
  const std::vector<std::uint8_t> disk60 = SectorOf(original, 60);
  ASSERT_NE(disk60, std::vector<std::uint8_t>(512, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.retries) + (c.inPasses ? " retries in passes" : " in place") +
                 (c.salvage ? "" : ", no salvage"));
    PassHarness p("bad 60 flips 8", c.retries, c.inPasses);
    p.h.program.engine.Rescue.salvage = c.salvage;
    p.SaveAfterCheck();
    EXPECT_EQ(p.h.program.state.SectorTest[60], SectorTestCode::kFailed);
    EXPECT_EQ(p.h.program.engine.Salvaged.Reads(60), c.reads);
    const auto saved = SavedFileSector(ReadEngineFile(p.h.dir.Path("DISK.SAV")), 60);
    if (c.wrongBits < 0) {
      EXPECT_EQ(saved, std::vector<std::uint8_t>(512, 0));
      continue;
    }
    int wrong = 0;
    for (std::size_t i = 0; i < saved.size(); ++i)
      wrong += std::popcount(static_cast<unsigned>(saved[i] ^ disk60[i]));
    EXPECT_EQ(wrong, c.wrongBits);
  }
}

TEST(RescuePasses, TheWindowsSaveWithNoRetriesStillTakesTheGoodSectorsOfAFailedTransfer) {
  // The window's save retries in place; with a count of 0 it retries nothing, but a failed
  // transfer still gives up its good sectors, search row or not: where the drive names the
  // failing sector, those before it are taken, the failing one read alone and the rest read
  // next; where it cannot tell, the search narrows the transfer down to its dead sector.
  struct Case {
    testing::HarnessDrive drive;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {testing::HarnessDrive::kFloppy, {"18@1/1/1:16", "1@1/1/6:16", "12@1/1/7:0"}},
      {testing::HarnessDrive::kUntold,
       {"18@1/1/1:16", "9@1/1/1:16", "3@1/1/1:0", "3@1/1/4:16", "1@1/1/4:0", "1@1/1/5:0",
        "1@1/1/6:16", "1@1/1/7:0", "1@1/1/8:0", "1@1/1/9:0", "9@1/1/10:0"}},
  };
  for (const Case& c : cases)
    for (const bool search : {true, false}) {
      SCOPED_TRACE(std::string(c.drive == testing::HarnessDrive::kUntold ? "untold" : "told") +
                   (search ? ", search row on" : ", search row off"));
      PassHarness p("bad 60", 0, false, c.drive);
      p.h.program.state.RecoverOptions[recover_row::kSearch] = search;
      const std::vector<std::string> reads = p.SaveAfterCheck();
      EXPECT_EQ(RequestsOnSide(reads, "1/1"), c.requests);
      EXPECT_EQ(RequestsOnSide(reads, "2/0"), std::vector<std::string>{"18@2/0/1:0"});
      const SharedState& s = p.h.program.state;
      for (int n = disk::kGeometry1440.SectorNumberAt(1, 1, 1);
           n <= disk::kGeometry1440.SectorNumberAt(1, 1, 18); ++n)
        EXPECT_EQ(s.SectorTest[n], n == 60 ? SectorTestCode::kFailed : SectorTestCode::kGood) << n;
      EXPECT_EQ(p.h.outcome.recovered, 0);
      const auto file = ReadEngineFile(p.h.dir.Path("DISK.SAV"));
      const auto original = testing::MakeTestDisk();
      for (int n = 1; n <= 2880; ++n)
        if (n != 60) {
          ASSERT_EQ(SavedFileSector(file, n), SectorOf(original, n)) << "sector " << n;
        }
    }
}

TEST(RescuePasses, TheWindowsSaveKeepsItsRetriesInPlace) {
  // With a count of 2 the dead sector is read three times where it is, alone, before the walk
  // goes on.
  struct Case {
    testing::HarnessDrive drive;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {testing::HarnessDrive::kFloppy,
       {"18@1/1/1:16", "1@1/1/6:16", "1@1/1/6:16", "1@1/1/6:16", "12@1/1/7:0"}},
      {testing::HarnessDrive::kUntold,
       {"18@1/1/1:16", "9@1/1/1:16", "3@1/1/1:0", "3@1/1/4:16", "1@1/1/4:0", "1@1/1/5:0",
        "1@1/1/6:16", "1@1/1/6:16", "1@1/1/6:16", "1@1/1/7:0", "1@1/1/8:0", "1@1/1/9:0",
        "9@1/1/10:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive == testing::HarnessDrive::kUntold ? "untold" : "told");
    PassHarness p("bad 60", 2, false, c.drive);
    const std::vector<std::string> reads = p.SaveAfterCheck();
    EXPECT_EQ(RequestsOnSide(reads, "1/1"), c.requests);
    EXPECT_EQ(p.h.program.state.SectorTest[60], SectorTestCode::kFailed);
  }
}

}  // namespace
}  // namespace sx::engine
