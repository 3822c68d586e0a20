#include <gtest/gtest.h>

#include "disk/backends/fault_plan.h"

namespace sx::disk {
namespace {

FaultPlan Parsed(const std::string& text) {
  auto result = ParseFaultPlan(text);
  // The message after the check is evaluated only when the check fails, which is when the result
  // does hold an error. The empty plan returned then lets the test go on without an exception.
  EXPECT_TRUE(std::holds_alternative<FaultPlan>(result))
      << std::get<FaultPlanError>(result).Message();
  return std::holds_alternative<FaultPlan>(result) ? std::get<FaultPlan>(result) : FaultPlan{};
}

TEST(FaultPlanParse, TheRulesOfAPlan) {
  const FaultPlan plan = Parsed(
      "# a plan\n"
      "bad 200            # read and verify\n"
      "bad 300-302 write\n"
      "bad 400 status 04\n"
      "bad 401 all status 2F\n"
      "weak 500 3\n"
      "offtrack 600-601 2\n"
      "bad 700 status 10 flips 3\n"
      "bad 701 read flips 4096\n"
      "unformatted 10 1\n"
      "\n"
      "protect\n"
      "nodisk\n"
      "change after 40\n");
  struct Expect {
    int sector;
    bool read, write, verify;
    Status status;
    int weak;
    int offtrack = 0;
    int flips = 0;
  };
  const Expect table[] = {
      {200, true, false, true, Status::kCrcError, 0},
      {300, false, true, false, Status::kCrcError, 0},
      {302, false, true, false, Status::kCrcError, 0},
      {400, true, false, true, Status::kSectorNotFound, 0},
      {401, true, true, true, static_cast<Status>(0x2F), 0},
      {500, false, false, false, Status::kCrcError, 3},
      {600, false, false, false, Status::kCrcError, 0, 2},
      {601, false, false, false, Status::kCrcError, 0, 2},
      {700, true, false, true, Status::kCrcError, 0, 0, 3},
      {701, true, false, false, Status::kCrcError, 0, 0, 4096},
  };
  for (const Expect& e : table) {
    ASSERT_TRUE(plan.sectors.count(e.sector)) << e.sector;
    const SectorFault& f = plan.sectors.at(e.sector);
    EXPECT_EQ(f.failRead, e.read) << e.sector;
    EXPECT_EQ(f.failWrite, e.write) << e.sector;
    EXPECT_EQ(f.failVerify, e.verify) << e.sector;
    EXPECT_EQ(f.status, e.status) << e.sector;
    EXPECT_EQ(f.weakCount, e.weak) << e.sector;
    EXPECT_EQ(f.offtrackReturns, e.offtrack) << e.sector;
    EXPECT_EQ(f.flips, e.flips) << e.sector;
  }
  EXPECT_EQ(plan.sectors.size(), 11u);  // 200, 300..302, 400, 401, 500, 600, 601, 700, 701
  EXPECT_EQ(plan.unformattedSides, std::set<int>{21});
  EXPECT_TRUE(plan.protect);
  EXPECT_TRUE(plan.nodisk);
  EXPECT_EQ(plan.changeAfter, 40);
}

// Replacement is per sector and complete: sector 11 loses the read failure it had from the range
// instead of combining it with the weak count, while sector 10 keeps its own.
TEST(FaultPlanParse, LaterRuleForASectorReplacesTheEarlierOne) {
  const FaultPlan plan = Parsed("bad 10-12\nweak 11 2\nchange\n");
  EXPECT_TRUE(plan.sectors.at(10).failRead);
  EXPECT_EQ(plan.sectors.at(11).weakCount, 2);
  EXPECT_FALSE(plan.sectors.at(11).failRead);
  EXPECT_EQ(plan.changeAfter, 1);  // `change` alone: the next request
}

TEST(FaultPlanParse, MalformedLinesNameTheLineAndTheReason) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"bad", 1, "missing sector number"},
      {"bad 0", 1, "sector number 0 out of range 1..2880"},
      {"bad 2881", 1, "sector number 2881 out of range 1..2880"},
      {"bad x", 1, "bad sector number \"x\""},
      {"bad 20-10", 1, "range 20-10 runs backwards"},
      {"bad 5 sideways", 1, "unexpected \"sideways\""},
      {"bad 5 read write", 1, "more than one of read, write, verify, all"},
      {"bad 5 status", 1, "missing status byte after \"status\""},
      {"bad 5 status 1G", 1, "bad status byte \"1G\""},
      {"bad 5 status 00", 1, "status 00 is success, not a failure"},
      {"weak 5", 1, "missing attempt count"},
      {"weak 5 0", 1, "attempt count 0 out of range 1..999999999"},
      {"offtrack 5", 1, "missing return count"},
      {"offtrack 5 0", 1, "return count 0 out of range 1..999999999"},
      {"offtrack 5 2 status 04", 1, "unexpected \"status\""},
      {"bad 5 flips", 1, "missing flip count"},
      {"bad 5 flips 0", 1, "flip count 0 out of range 1..4096"},
      {"bad 5 flips 4097", 1, "flip count 4097 out of range 1..4096"},
      {"bad 5 flips 2 flips 3", 1, "flips given twice"},
      {"bad 5 status 04 flips 2", 1, "flips needs status 10 (a CRC error)"},
      {"bad 5 write flips 2", 1, "flips needs failing reads"},
      {"# ok\n\nunformatted 80 0", 3, "track 80 out of range 0..79"},
      {"unformatted 1 2", 1, "head 2 out of range 0..1"},
      {"unformatted 1", 1, "missing head"},
      {"protect now", 1, "unexpected \"now\""},
      {"change before 3", 1, "unexpected \"before\""},
      {"change after", 1, "missing request count"},
      {"bad 1\nexplode 3", 2, "unknown rule \"explode\""},
  };
  for (const Case& c : cases) {
    auto result = ParseFaultPlan(c.text);
    ASSERT_TRUE(std::holds_alternative<FaultPlanError>(result)) << c.text;
    const auto& error = std::get<FaultPlanError>(result);
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.reason, c.reason) << c.text;
  }
  EXPECT_EQ((FaultPlanError{3, "why"}).Message(), "line 3: why");
}

TEST(FaultPlanParse, UnreadableFileIsAnError) {
  auto result = LoadFaultPlan("/nonexistent/plan.txt");
  ASSERT_TRUE(std::holds_alternative<FaultPlanError>(result));
  // Lines count from 1, so 0 means that the file itself could not be read.
  EXPECT_EQ(std::get<FaultPlanError>(result).line, 0);
}

}  // namespace
}  // namespace sx::disk
