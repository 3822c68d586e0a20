// The walk SCAN, SAVE and FORMAT share: the order of its steps over a policy's course, a
// transfer tried again, the marks, and the three ways a policy ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "engine/walk.h"
#include "support/engine_fake_display.h"
#include "support/engine_fake_platform.h"

namespace sx::engine {
namespace {

using testing::EngineFakeDisplay;
using testing::EngineFakePlatform;

std::string At(const Position& p) {
  return std::to_string(p.track) + "/" + std::to_string(p.head) + "/" + std::to_string(p.sector);
}

// Logs every step the walk takes; what each answers is set per test.
class LoggingPolicy final : public WalkPolicy {
 public:
  // The log belongs to the caller and must outlive the policy, which keeps a reference to it.
  LoggingPolicy(std::vector<std::string>& log, const Position& first)
      : WalkPolicy(Mode::kScan, first), log_(log) {}

  std::vector<Status> results;  // what Do answers, in turn (then kOk)
  int againTimes = 0;           // how many failed transfers TriesAgain repeats
  int endAtDo = -1;             // the Do (counted from 0) that ends the walk
  bool keepFails = false;
  bool arrivedFails = false;
  bool marks = false;

  void BeforeTransfer(Session&) override { log_.push_back("before"); }
  bool Skips(Session&, const Transfer& t) override {
    log_.push_back("skips " + At(t.at) + "x" + std::to_string(t.count));
    return false;
  }
  // The counter covers every try, repeats included, so results[0] answers the first try and
  // results[1] its repeat if there is one. It starts at 0 and only grows, so an endAtDo of -1
  // never matches and the walk is not ended here.
  Step Do(Session&, const Transfer& t) override {
    log_.push_back("do " + At(t.at));
    if (does_ == endAtDo) return Step::EndWalk();
    const std::size_t n = static_cast<std::size_t>(does_++);
    return Step::Result(n < results.size() ? results[n] : Status::kOk);
  }
  // Each repeat uses up one of againTimes. Only a repeat is logged, so good transfers and final
  // failures leave no entry from this step.
  bool TriesAgain(Session&, const Transfer&, Status result) override {
    if (result == Status::kOk || againTimes == 0) return false;
    --againTimes;
    log_.push_back("again");
    return true;
  }
  bool Record(Session&, const Transfer& t, Status result) override {
    log_.push_back("record " + At(t.at) + (result == Status::kOk ? " good" : " bad"));
    return true;
  }
  bool MarksBad(Session&) override { return marks; }
  void Mark(Session&, const Transfer& t) override { log_.push_back("mark " + At(t.at)); }
  void Finished(Session&, const Transfer&) override { log_.push_back("finished"); }
  // A false answer ends the walk before it advances; a false answer from Arrived ends it just
  // after.
  bool Keep(Session&, const Transfer&) override {
    log_.push_back("keep");
    return !keepFails;
  }
  bool Arrived(Session&, const Position& pos) override {
    log_.push_back("arrived " + At(pos));
    return !arrivedFails;
  }

 private:
  std::vector<std::string>& log_;
  int does_ = 0;
};

struct EngineWalk : ::testing::Test {
  // Members are built in this order, so each must follow what it refers to: program takes
  // platform, and policy takes log.
  EngineFakePlatform platform{0, platform::LocalTime{2000, 1, 1, 10, 0, 0}};
  Program program{platform, Options{}};
  EngineFakeDisplay display;
  std::vector<std::string> log;
  LoggingPolicy policy{log, Position{4, 0, 1}};

  void SetUp() override {
    program.engine.display = &display;
    display.start = display.end = 5;  // track 4 alone
    program.state.ActiveOperation = Mode::kScan;
    program.state.SectorsPerRead = 1;  // whole sides
    // Yields go into the same log as the policy's steps, which fixes the point between them where
    // the walk yields.
    platform.OnEveryYield([this](int) { log.push_back("yield"); });
  }
  void Walk() { RunWalk(program.session, policy); }
};

// Track 4 is two transfers of 18 sectors. The yield falls after the result is recorded and before
// Keep. After the last transfer there is no next side to start, so the walk arrives on its last
// sector, 4 * 36 + 36 = 180. Position and clocks are shown once a transfer.
TEST_F(EngineWalk, GoesThroughEachTransferInItsOrder) {
  Walk();
  const std::vector<std::string> expected = {
      "before",   "skips 4/0/1x18", "do 4/0/1", "record 4/0/1 good",
      "finished", "yield",          "keep",     "arrived 4/1/1",
      "before",   "skips 4/1/1x18", "do 4/1/1", "record 4/1/1 good",
      "finished", "yield",          "keep",     "arrived 4/1/18",
  };
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(program.state.OperationDone);
  EXPECT_EQ(display.positionShows, 2);
  EXPECT_EQ(display.clockShows, 2);
  EXPECT_EQ(program.state.CurrentSector, disk::kGeometry1440.SectorNumberAt(4, 1, 18));
}

// Two failures against one allowed repeat: the first try is repeated from BeforeTransfer on, with
// nothing recorded and no yield, and the second is recorded bad and marked. The third answer falls
// back to kOk, so head 1 is good.
TEST_F(EngineWalk, TriesAFailedTransferAgainAtTheSamePosition) {
  policy.results = {Status::kCrcError, Status::kCrcError};
  policy.againTimes = 1;
  policy.marks = true;
  Walk();
  const std::vector<std::string> expected = {
      "before",
      "skips 4/0/1x18",
      "do 4/0/1",
      "again",
      "before",
      "skips 4/0/1x18",
      "do 4/0/1",
      "record 4/0/1 bad",
      "mark 4/0/1",
      "finished",
      "yield",
      "keep",
      "arrived 4/1/1",
      "before",
      "skips 4/1/1x18",
      "do 4/1/1",
      "record 4/1/1 good",
      "finished",
      "yield",
      "keep",
      "arrived 4/1/18",
  };
  EXPECT_EQ(log, expected);
}

// A mark needs both a failure of the medium and a policy that marks. A controller failure says
// nothing about the sector, so it must leave no mark even with marking on.
TEST_F(EngineWalk, MarksOnlyMediumFailuresWithTheMarkRow) {
  struct Case {
    Status result;
    bool marks;
    bool marked;
  };
  for (const Case c :
       {Case{Status::kCrcError, true, true}, Case{Status::kCrcError, false, false},
        Case{Status::kControllerFailure, true, false}, Case{Status::kOk, true, false}}) {
    std::vector<std::string> marksLog;
    // Each case takes a fresh policy, because the count of tries in a used one would already be
    // past results[0].
    LoggingPolicy marking(marksLog, Position{4, 0, 1});
    // Only the first transfer gets this result; the second answers kOk, so a mark could only be
    // for 4/0/1.
    marking.results = {c.result};
    marking.marks = c.marks;
    // The walk of the case before ran to its end and set this flag.
    program.state.OperationDone = false;
    RunWalk(program.session, marking);
    const bool marked = std::find(marksLog.begin(), marksLog.end(), "mark 4/0/1") != marksLog.end();
    EXPECT_EQ(marked, c.marked) << static_cast<int>(c.result) << " marks " << c.marks;
  }
}

// An end asked for by the policy is not a finished operation: OperationDone stays false and the
// clocks are not shown again, even when the walk has already advanced to the next side.
TEST_F(EngineWalk, EndsWhereThePolicySays) {
  struct Case {
    const char* what;
    int endAtDo;
    bool keepFails, arrivedFails;
    std::vector<std::string> tail;  // the log from the first transfer's "do" on
  };
  const Case cases[] = {
      {"at its step, before any record or yield", 0, false, false, {"do 4/0/1"}},
      {"at the keep, before the advance",
       -1,
       true,
       false,
       {"do 4/0/1", "record 4/0/1 good", "finished", "yield", "keep"}},
      {"on arriving, before the clocks",
       -1,
       false,
       true,
       {"do 4/0/1", "record 4/0/1 good", "finished", "yield", "keep", "arrived 4/1/1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> endLog;
    LoggingPolicy ending(endLog, Position{4, 0, 1});
    ending.endAtDo = c.endAtDo;
    ending.keepFails = c.keepFails;
    ending.arrivedFails = c.arrivedFails;
    // The yields of this pass have to land in its own log, or the expected tails would lack them.
    platform.OnEveryYield([&endLog](int) { endLog.push_back("yield"); });
    // The display is shared by the cases, so its count is compared with the one before this walk.
    const int clocksBefore = display.clockShows;
    program.state.OperationDone = false;
    RunWalk(program.session, ending);
    // The first two entries, "before" and "skips", are the same in every case and are left out.
    const std::vector<std::string> tail(endLog.begin() + 2, endLog.end());
    EXPECT_EQ(tail, c.tail) << c.what;
    EXPECT_FALSE(program.state.OperationDone) << c.what;
    EXPECT_EQ(display.clockShows, clocksBefore) << c.what;
  }
}

// The operation is cleared at the first yield, when the transfer of head 0 is already done; the
// walk must see this before it starts head 1, and must not count as finished.
TEST_F(EngineWalk, StopsWhenTheOperationIsNoLongerActive) {
  platform.OnEveryYield([this](int) { program.state.ActiveOperation = Mode::kNone; });
  Walk();
  EXPECT_EQ(std::count(log.begin(), log.end(), "do 4/0/1"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "do 4/1/1"), 0);
  EXPECT_FALSE(program.state.OperationDone);
}

}  // namespace
}  // namespace sx::engine
