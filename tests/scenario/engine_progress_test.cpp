// Clocks and estimate, the position read-out, the position advance and the bad-sector search.
#include <gtest/gtest.h>

#include "app/program.h"
#include "engine/progress.h"
#include "engine/walk.h"
#include "support/engine_fake_display.h"
#include "support/engine_fake_platform.h"

namespace sx::engine {
namespace {

using testing::EngineFakeDisplay;
using testing::EngineFakePlatform;

// ComputeClocks gets every input as an argument, so the rows need no platform or display. Ticks
// are milliseconds, the results are seconds, and the sectors left are end minus current, as in
// 2880 - 361 = 2519.
TEST(EngineClocks, EstimateAtKnownTimes) {
  struct Case {
    const char* what;
    std::uint32_t start, now;
    int startSector, current, end;
    // Seconds since midnight. The finish time is this plus the time left and is not wrapped at 24
    // hours: 25 x 3600 + 600 stays 90600.
    long long timeOfDay;
    // The values stand in the order finish, left, elapsed, total, and the total is left plus
    // elapsed: 70 + 10 = 80.
    Clocks expected;
  };
  const Case cases[] = {
      {"right after the start", 5000, 5000, 1, 1, 2880, 3600, {3600, 0, 0, 0}},
      // 10 s for 360 sectors: 27.8 ms a sector, 2519 left, about 70 s.
      {"full disk after ten cylinders", 0, 10000, 1, 361, 2880, 0, {70, 70, 10, 80}},
      // A first sector that took 90 s is counted at 30 s: 2878 sectors left.
      {"slow first sector capped", 0, 90000, 1, 2, 2880, 0, {86340, 86340, 90, 86430}},
      // The tick counter wraps during the walk: 4 s elapsed.
      {"counter wraps", 0xFFFFF000u, 0xFFFFF000u + 4000u, 1, 37, 72, 0, {4, 4, 4, 8}},
      {"finish after midnight", 0, 1000, 1, 2, 2, 25 * 3600 + 600, {90600, 0, 1, 1}},
      // END moved back behind the walk: the time left stays 0.
      {"walk past the range end", 0, 20000, 1, 1500, 720, 100, {100, 0, 20, 20}},
  };
  for (const Case& c : cases) {
    const Clocks got = ComputeClocks(c.start, c.now, c.startSector, c.current, c.end, c.timeOfDay);
    EXPECT_EQ(got.finishTime, c.expected.finishTime) << c.what;
    EXPECT_EQ(got.timeLeft, c.expected.timeLeft) << c.what;
    EXPECT_EQ(got.timeElapsed, c.expected.timeElapsed) << c.what;
    EXPECT_EQ(got.totalTime, c.expected.totalTime) << c.what;
  }
}

// An exact half goes to the even neighbour, so 1.5 and 2.5 both give 2. Anything past the half
// rounds as usual, which 2.5001 shows.
TEST(EngineClocks, RoundsHalvesToEven) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5001), 3);
  EXPECT_EQ(RoundHalfEven(3.4999), 3);
}

// Members are built in the order they are declared, so platform must stand before program, which
// is constructed from it.
struct EngineProgramFixture : ::testing::Test {
  EngineFakePlatform platform{0, platform::LocalTime{2000, 1, 1, 10, 0, 0}};
  Program program{platform, Options{}};
  EngineFakeDisplay display;
  void SetUp() override { program.engine.display = &display; }
};

using EngineReadouts = EngineProgramFixture;

TEST_F(EngineReadouts, PositionOfTheLastSector) {
  ShowPosition(program.session, {79, 1, 18});
  ASSERT_TRUE(display.position);
  EXPECT_EQ(*display.position, (EngineFakeDisplay::Place{79, 1, 18}));
}

TEST_F(EngineReadouts, ClocksFromTheVirtualClock) {
  SharedState& s = program.state;
  s.StartTick = static_cast<std::int32_t>(platform.TickCount());
  s.StartSector = 1;
  s.EndSector = 2880;
  s.CurrentSector = 361;
  // The start tick has to be taken before this, or the ten seconds would not count as elapsed.
  platform.SpendDeviceTime(10000);
  ShowTimes(program.session);
  ASSERT_TRUE(display.clocks);
  EXPECT_EQ(display.clocks->timeLeft, 70);
  EXPECT_EQ(display.clocks->timeElapsed, 10);
  EXPECT_EQ(display.clocks->totalTime, 80);
  // The clock started at 10:00:00 and has moved on 10 s as well, so the 70 s left are added to
  // 10:00:10.
  EXPECT_EQ(display.clocks->finishTime, 10 * 3600 + 10 + 70);
}

using EngineAdvance = EngineProgramFixture;

TEST_F(EngineAdvance, OneTrackRangeEndsOnItsLastSector) {
  // The display's cursors count from 1 and Position.track from 0, so 5 here is track 4.
  display.start = display.end = 5;
  Position pos{4, 0, 1};
  EXPECT_TRUE(AdvancePosition(program.session, pos));
  EXPECT_EQ(pos.head, 1);
  // At the end of the range the position stays on the last sector, 18, and does not move to the
  // next track.
  EXPECT_FALSE(AdvancePosition(program.session, pos));
  EXPECT_EQ(pos.track, 4);
  EXPECT_EQ(pos.head, 1);
  EXPECT_EQ(pos.sector, 18);
  EXPECT_EQ(display.chartPoints, 1);  // one point per cylinder with whole sides
}

TEST_F(EngineAdvance, ChartPointPerTransferWhenShorterThanASide) {
  // SectorsPerRead is a step, not a sector count. Step 2 moves nine sectors at a time, so four
  // advances cover the 36 sectors of track 0 and reach track 1.
  program.state.SectorsPerRead = 2;
  Position pos{0, 0, 1};
  for (int i = 0; i < 4; ++i)
    AdvancePosition(program.session, pos);
  EXPECT_EQ(display.chartPoints, 4);
  EXPECT_EQ(pos.track, 1);
}

TEST_F(EngineAdvance, EndMovedBackRunsOnToTheLastTrack) {
  // END at 3 means track 2, which track 5 has already passed. The range end can then no longer
  // stop the walk, and it runs on to track 79, head 1.
  display.end = 3;
  Position pos{5, 1, 1};  // already past END
  EXPECT_TRUE(AdvancePosition(program.session, pos));
  pos = {79, 1, 1};
  EXPECT_FALSE(AdvancePosition(program.session, pos));
  EXPECT_EQ(pos.track, 79);
}

using EngineSearch = EngineProgramFixture;

TEST_F(EngineSearch, ShrinksUntilOneSectorThenGrowsBackOnBoundaries) {
  SharedState& s = program.state;
  s.UserTransferStep = 1;
  Position pos{3, 0, 1};
  // A good read does not start the search, and neither does an error with the last argument false.
  // Once an error with true has started it, three shrinks take the step from 1 to 4, a single
  // sector, and the next call returns false.
  EXPECT_FALSE(ShrinkTransfer(program.session, Status::kOk, pos, true));
  EXPECT_FALSE(ShrinkTransfer(program.session, Status::kCrcError, pos, false));
  EXPECT_TRUE(ShrinkTransfer(program.session, Status::kCrcError, pos, true));
  EXPECT_TRUE(
      ShrinkTransfer(program.session, Status::kCrcError, pos, false));  // once started, goes on
  EXPECT_TRUE(ShrinkTransfer(program.session, Status::kCrcError, pos, true));
  EXPECT_EQ(s.SectorsPerRead, 4);
  EXPECT_FALSE(ShrinkTransfer(program.session, Status::kCrcError, pos, true));
  EXPECT_TRUE(s.TransferShrunk);

  struct Step {
    Status error;
    int sector, expected;
  };
  // The steps build on each other. An error leaves the size alone; after good reads, sector 7
  // allows step 3, sector 10 step 2 and sector 1 the whole side again.
  for (Step st : {Step{Status::kCrcError, 6, 4}, Step{Status::kOk, 7, 3}, Step{Status::kOk, 10, 2},
                  Step{Status::kOk, 1, 1}}) {
    RestoreTransferSize(program.session, st.error, st.sector);
    EXPECT_EQ(s.SectorsPerRead, st.expected) << "sector " << st.sector;
  }
  // The flag falls once the step is back at UserTransferStep, which ends the search.
  EXPECT_FALSE(s.TransferShrunk);
}

TEST_F(EngineSearch, NeverGrowsBeyondTheStepBeforeTheSearch) {
  SharedState& s = program.state;
  s.SectorsPerRead = 3;
  s.UserTransferStep = 3;
  Position pos{3, 0, 1};
  EXPECT_TRUE(ShrinkTransfer(program.session, Status::kCrcError, pos, true));
  // Sector 10 led to step 2 in the test above. Here the step before the search was 3, so growth
  // ends there and the flag is cleared.
  RestoreTransferSize(program.session, Status::kOk, 10);
  EXPECT_EQ(s.SectorsPerRead, 3);
  EXPECT_FALSE(s.TransferShrunk);
}

}  // namespace
}  // namespace sx::engine
