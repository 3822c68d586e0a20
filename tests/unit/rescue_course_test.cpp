// The rescue's course as sector numbers: how a transfer is split, what a failed read leaves,
// and the retry passes with their counted reads.
#include "engine/rescue_course.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace sx::engine {
namespace {

using Kind = Span::Kind;
constexpr SectorNeed R = SectorNeed::kRead;
constexpr SectorNeed H = SectorNeed::kHeld;
constexpr SectorNeed U = SectorNeed::kUnreadable;

TEST(RescueCourse, ATransferIsSplitAtUnreadableSectorsAndAtHeldEnds) {
  struct Case {
    const char* what;
    std::vector<SectorNeed> needs;
    std::vector<Span> spans;
  };
  const std::vector<Case> cases = {
      {"all to read", {R, R, R}, {{10, 3, Kind::kRead}}},
      {"all held", {H, H, H}, {{10, 3, Kind::kHeld}}},
      {"held at both ends, inside read along",
       {H, R, H, R, H},
       {{10, 1, Kind::kHeld}, {11, 3, Kind::kRead}, {14, 1, Kind::kHeld}}},
      {"unreadable apart",
       {R, U, U, R, H},
       {{10, 1, Kind::kRead},
        {11, 2, Kind::kUnreadable},
        {13, 1, Kind::kRead},
        {14, 1, Kind::kHeld}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SplitTransfer(10, static_cast<int>(c.needs.size()), c.needs), c.spans);
  }
}

TEST(RescueCourse, AFailedReadLeavesWhatTheDriveSaysOrTheSearchsPieces) {
  const Span failed{1, 18, Kind::kRead};
  struct Case {
    const char* what;
    Span failed;
    std::optional<int> good;
    bool narrow;
    std::vector<Span> rest;
  };
  const std::vector<Case> cases = {
      {"five came through",
       failed,
       5,
       true,
       {{1, 5, Kind::kHeld}, {6, 1, Kind::kUnreadable}, {7, 12, Kind::kRead}}},
      {"the first failed", failed, 0, true, {{1, 1, Kind::kUnreadable}, {2, 17, Kind::kRead}}},
      {"the last failed", failed, 17, false, {{1, 17, Kind::kHeld}, {18, 1, Kind::kUnreadable}}},
      {"not known: halves of nine",
       failed,
       std::nullopt,
       true,
       {{1, 9, Kind::kRead}, {10, 9, Kind::kRead}}},
      {"not known: thirds",
       {10, 9, Kind::kRead},
       std::nullopt,
       true,
       {{10, 3, Kind::kRead}, {13, 3, Kind::kRead}, {16, 3, Kind::kRead}}},
      {"not known: ones",
       {4, 3, Kind::kRead},
       std::nullopt,
       true,
       {{4, 1, Kind::kRead}, {5, 1, Kind::kRead}, {6, 1, Kind::kRead}}},
      {"not known, no search: given up whole",
       failed,
       std::nullopt,
       false,
       {{1, 18, Kind::kUnreadable}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AfterFailedRead(c.failed, c.good, c.narrow), c.rest);
  }
}

TEST(RescueCourse, RetryPassesReadEachSectorUntilItWasReadRetriesPlusOneTimes) {
  // Sector 5 fails a read of 1..9 and of 4..6 and is then found alone (three reads); sector 20
  // was found unreadable by an earlier run (one read); 30 fails a read of its own (one read).
  RescueCourse course({{1, 9, Kind::kRead}, {20, 1, Kind::kUnreadable}, {30, 1, Kind::kRead}}, 3);
  course.ReadFailed();
  course.Replace(AfterFailedRead(course.Current(), std::nullopt, true));  // 1..3 4..6 7..9
  ASSERT_EQ(course.Current(), (Span{1, 3, Kind::kRead}));
  EXPECT_TRUE(course.Next(true));
  course.ReadFailed();
  course.Replace(AfterFailedRead(course.Current(), std::nullopt, true));  // 4 5 6
  EXPECT_TRUE(course.Next(true));
  ASSERT_EQ(course.Current(), (Span{5, 1, Kind::kRead}));
  course.ReadFailed();
  EXPECT_TRUE(course.Next(false));  // 5 unreadable after three reads
  EXPECT_TRUE(course.Next(true));   // 6
  EXPECT_TRUE(course.Next(true));   // 7..9
  EXPECT_TRUE(course.Next(false));  // 20, as known
  EXPECT_EQ(course.Pass(), 0);
  ASSERT_EQ(course.Current(), (Span{30, 1, Kind::kRead}));
  course.ReadFailed();
  EXPECT_TRUE(course.Next(false));
  // Retry pass 1 reads all three: 5 needs one more read, 20 and 30 three.
  EXPECT_EQ(course.Pass(), 1);
  EXPECT_EQ(course.RetryPasses(), 3);
  EXPECT_EQ(course.PassSectors(), 3);
  EXPECT_EQ(course.LeftToRetry(), 3);
  EXPECT_EQ(course.Current(), (Span{5, 1, Kind::kRead}));
  EXPECT_TRUE(course.Next(false));
  EXPECT_TRUE(course.Next(true));  // 20 read good
  EXPECT_TRUE(course.Next(false));
  // Retry pass 2: only 30 is left.
  EXPECT_EQ(course.Pass(), 2);
  EXPECT_EQ(course.PassSectors(), 1);
  EXPECT_EQ(course.Current(), (Span{30, 1, Kind::kRead}));
  EXPECT_TRUE(course.Next(false));
  EXPECT_EQ(course.Pass(), 3);
  EXPECT_FALSE(course.Next(false));
  EXPECT_TRUE(course.Ended());
  EXPECT_EQ(course.Unreadable(), (std::vector<int>{5, 30}));
}

// Given the geometry, a retry pass reads each cylinder in one turn from its first sector in
// drive order, both heads at each sector; cylinders follow each other in drive order.
TEST(RescueCourse, ARetryPassReadsEachCylinderInOneTurnOfTheDisk) {
  struct Case {
    const char* what;
    std::vector<int> unreadable;  // in drive order
    bool geometry;
    std::vector<int> retried;
  };
  const Case cases[] = {
      {"every 7th sector of cylinder 0", {5, 12, 19, 26, 33}, true, {5, 26, 12, 33, 19}},
      {"a head 1 sector between two of head 0", {2, 10, 23}, true, {2, 23, 10}},
      {"the same sector of both heads", {3, 21}, true, {3, 21}},
      {"a run across the head boundary", {17, 18, 19, 20}, true, {17, 18, 19, 20}},
      {"cylinders in drive order", {5, 30, 36, 37, 40}, true, {5, 30, 36, 37, 40}},
      {"without the geometry: sector order", {2, 10, 23}, false, {2, 10, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Span> readPass;
    for (const int n : c.unreadable)
      readPass.push_back(Span{n, 1, Kind::kUnreadable});
    RescueCourse course(readPass, 1, {},
                        c.geometry ? std::optional(disk::kGeometry1440) : std::nullopt);
    for (std::size_t i = 0; i < c.unreadable.size(); ++i)
      ASSERT_TRUE(course.Next(false));
    ASSERT_EQ(course.Pass(), 1);
    std::vector<int> retried;
    do {
      retried.push_back(course.Current().first);
    } while (course.Next(false));
    EXPECT_EQ(retried, c.retried);
    EXPECT_EQ(course.Unreadable(), c.unreadable);
  }
}

TEST(RescueCourse, NoRetriesEndAfterTheReadPass) {
  RescueCourse course({{1, 1, Kind::kRead}, {2, 1, Kind::kUnreadable}}, 0);
  course.ReadFailed();
  EXPECT_TRUE(course.Next(false));
  EXPECT_FALSE(course.Next(false));
  EXPECT_EQ(course.Pass(), 0);
  EXPECT_EQ(course.LeftToRetry(), 0);
  EXPECT_EQ(course.Unreadable(), (std::vector<int>{1, 2}));
}

TEST(RescueCourse, ReadsMadeBeforeTheCourseCount) {
  // 7 failed alone twice before (the disk check): with 2 retries one read is left.
  RescueCourse course({{7, 1, Kind::kUnreadable}}, 2, {{7, 2}});
  EXPECT_TRUE(course.Next(false));
  EXPECT_EQ(course.RetryPasses(), 1);
  EXPECT_FALSE(course.Next(false));
  EXPECT_TRUE(course.Ended());
}

}  // namespace
}  // namespace sx::engine
