#include <gtest/gtest.h>

#include "about/credits.h"

namespace sx::about {
namespace {

constexpr Color kBlack = Rgb(0, 0, 0);
// The stand-in line: a block 128 wide and 20 high, centred, at the top of the text box.
constexpr int kBlockLeft = 100, kBlockRight = 228, kBlockHeight = 20;

void WriteBlock(Surface& s, const Rect& box, std::string_view, Color ink) {
  s.FillRect(Rect{kBlockLeft, box.top, kBlockRight, box.top + kBlockHeight}, ink);
}

Rect InkBounds(const Surface& s) {
  Rect box{s.Width(), s.Height(), 0, 0};
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (s.GetPixel(x, y) != kBlack) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box.Empty() ? Rect{} : box;
}

class AboutCreditsTest : public ::testing::Test {
 protected:
  // Runs the credits up to and including frame `frame` (counted from 1 after the start).
  void RunTo(int frame) {
    while (frames_ < frame) {
      credits_.Step();
      ++frames_;
    }
  }
  Credits credits_{WriteBlock};
  int frames_ = 0;
};

TEST_F(AboutCreditsTest, FirstLineGrowsHoldsAndShrinks) {
  struct Case {
    int frame, line, state;
    bool ink;
  };
  const Case cases[] = {
      {1, 1, kPause, false},                                 // the first frame shows no credit
      {51, 1, kZoomIn, false},                               // the pause is over, nothing drawn yet
      {52, 1, kZoomIn, true},                                // growing from 4 %
      {76, 1, kHold, true},                                  // full size
      {126, 1, kLeaving, true},                              // held for 50 frames
      {175, 1, kLeaving, true}, {176, 1, kNextLine, false},  // shrunk to nothing
      {177, 2, kPause, false},
  };
  for (const Case& c : cases) {
    RunTo(c.frame);
    EXPECT_EQ(credits_.Line(), c.line) << c.frame;
    EXPECT_EQ(credits_.State(), c.state) << c.frame;
    EXPECT_EQ(!InkBounds(credits_.Text()).Empty(), c.ink) << c.frame;
  }
}

TEST_F(AboutCreditsTest, SizesOfTheLine) {
  // Frame 52, k = 4: half size 7 × 4 around (164, 96).
  RunTo(52);
  Rect small = InkBounds(credits_.Text());
  EXPECT_FALSE(small.Empty());
  EXPECT_EQ(small.Intersect(Rect{157, 92, 171, 100}), small);
  // Frame 76, k = 100: the whole picture 5 rows lower, the line's top at row 89.
  RunTo(76);
  EXPECT_EQ(InkBounds(credits_.Text()), (Rect{kBlockLeft, 89, kBlockRight, 89 + kBlockHeight}));
  // Held unchanged for the next 50 frames.
  RunTo(126);
  EXPECT_EQ(InkBounds(credits_.Text()), (Rect{kBlockLeft, 89, kBlockRight, 89 + kBlockHeight}));
  // Leaving, k = 25: line 1 shrinks to half size.
  RunTo(126 + 25);
  Rect half = InkBounds(credits_.Text());
  EXPECT_NEAR(half.Width(), 64, 1);
  EXPECT_NEAR(half.Height(), 10, 1);
}

TEST_F(AboutCreditsTest, SecondLineFliesPastAndTheLastVanishes) {
  // Line 2, first leaving frame: 1.5 times the full size.
  RunTo(176 + 127);
  ASSERT_EQ(credits_.Line(), 2);
  ASSERT_EQ(credits_.State(), kLeaving);
  Rect big = InkBounds(credits_.Text());
  EXPECT_NEAR(big.Width(), 192, 1);
  EXPECT_NEAR(big.Height(), 30, 1);
  // Line 7 is gone in its first leaving frame; then line 1 comes again.
  RunTo(6 * 176 + 126);
  ASSERT_EQ(credits_.Line(), 7);
  EXPECT_FALSE(InkBounds(credits_.Text()).Empty());
  RunTo(6 * 176 + 127);
  EXPECT_EQ(credits_.State(), kLeaving);
  EXPECT_TRUE(InkBounds(credits_.Text()).Empty());
  RunTo(7 * 176 + 1);
  EXPECT_EQ(credits_.Line(), 1);
}

}  // namespace
}  // namespace sx::about
