/*
 * Drives the interval chart from a fake millisecond clock and checks its samples, extremes and
 * pixels. Each Add() stores the ticks since the previous Add() or Clear(), and RowOf() scales a
 * stored interval to a row against the longest one. The fixture loads the design properties and
 * clears the chart first, so colours and starting tick are known before a test advances time.
 * Sample places, as in RowOf(), MinIndex() and MaxIndex(), count from 1.
 */
#include "controls/timed_wave.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/controls_fake_platform.h"

namespace sx::controls {
namespace {

using testing::ControlsFakePlatform;

// The hex forms hold blue in the high byte and red in the low one: 0x22, 0x24, 0x02 reads as
// Rgb(2, 36, 34).
constexpr Color kBack = Rgb(2, 36, 34);     // &H00222402& = 2237442
constexpr Color kFore = Rgb(84, 250, 154);  // &H009AFA54& = 10156628

// platform must stay declared before chart, which is built from it and reads its clock. The
// callback captures this, so a copied fixture would still count into the original.
struct ChartFixture {
  ControlsFakePlatform platform;
  TimedWave chart;
  int added = 0;

  ChartFixture(int width, int height, int drawWidth = 1) : chart(platform, width, height) {
    TimedWaveProperties bag = timed_wave1::Design();
    bag.DrawWidth = drawWidth;
    chart.ReadProperties(bag);
    chart.SetOnAdded([this] { ++added; });
    chart.Clear();
  }
  // Adds one interval of `ms` milliseconds.
  void AddAfter(std::uint32_t ms) {
    platform.AdvanceTick(ms);
    chart.Add();
  }
  // RowOf() takes the previous row as its second argument, so the rows have to be computed in
  // order, starting from 0.
  std::vector<int> Rows() const {
    std::vector<int> rows;
    int y = 0;
    for (std::size_t i = 1; i <= chart.Samples().size(); ++i)
      rows.push_back(y = chart.RowOf(i, y));
    return rows;
  }
  Color At(int x, int y) const { return chart.Image().GetPixel(x, y); }
};

TEST(TimedWavePoints, RowsScaleToTheLongestInterval) {
  ChartFixture f(80, 25);
  for (std::uint32_t ms : {10u, 20u, 40u})
    f.AddAfter(ms);
  EXPECT_EQ(f.chart.Samples(), (std::vector<std::uint32_t>{10, 20, 40}));
  // With height 25 a row is 25 - value * 24 / longest: 10 of 40 gives 25 - 6 = 19, 20 gives 13 and
  // 40 gives 1.
  EXPECT_EQ(f.Rows(), (std::vector<int>{19, 13, 1}));
  // The first segment is level; each segment starts at its predecessor's row.
  EXPECT_EQ(f.At(0, 19), kFore);
  EXPECT_EQ(f.At(1, 19), kFore);
  EXPECT_EQ(f.At(2, 13), kFore);
  EXPECT_EQ(f.At(0, 18), kBack);
  EXPECT_EQ(f.At(3, 1), kBack);  // the end point of the last segment is not drawn
  EXPECT_EQ(f.At(40, 10), kBack);
}

TEST(TimedWavePoints, FromZeroMeasuresAboveTheShortest) {
  ChartFixture f(80, 25);
  f.chart.SetFromZero(true);
  f.AddAfter(30);
  f.AddAfter(40);
  // The shortest interval is subtracted, but the divisor is still the longest: 40 gives 25 - (40 -
  // 30) * 24 / 40 = 19, and 30 lands on 25.
  EXPECT_EQ(f.Rows(), (std::vector<int>{25, 19}));
}

TEST(TimedWavePoints, AllZeroIntervalsRunAlongRowZero) {
  ChartFixture f(80, 25);
  f.AddAfter(0);
  f.AddAfter(0);
  f.AddAfter(0);
  EXPECT_EQ(f.chart.MaxValue(), 0u);
  // A longest interval of 0 cannot be a divisor, so the rows stay at the starting row 0.
  EXPECT_EQ(f.Rows(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(f.At(0, 0), kFore);
  EXPECT_EQ(f.At(2, 0), kFore);
  EXPECT_EQ(f.At(2, 1), kBack);
}

TEST(TimedWavePoints, WidthTwoShowsTheZeroRowBelowTheLastRow) {
  ChartFixture f(80, 25, 2);
  f.AddAfter(50);
  f.AddAfter(0);  // row 25, one below the last visible row
  f.AddAfter(0);
  EXPECT_EQ(f.Rows(), (std::vector<int>{1, 25, 25}));
  // Rows 0 to 24 are visible, so a line one pixel wide at row 25 would be lost; the second pixel
  // of the width reaches row 24.
  EXPECT_EQ(f.At(1, 24), kFore);
}

TEST(TimedWavePoints, IntervalsAcrossTheCounterWrap) {
  ChartFixture f(80, 25);
  f.platform.SetTick(0xFFFFFFF0u);
  f.chart.Clear();
  f.platform.SetTick(0x10u);
  f.chart.Add();
  // Unsigned subtraction carries the interval over the wrap: 0x10 - 0xFFFFFFF0 is 0x20 modulo
  // 2^32.
  EXPECT_EQ(f.chart.Samples(), (std::vector<std::uint32_t>{0x20}));
}

TEST(TimedWavePoints, LongIntervalsDoNotOverflowTheScaling) {
  ChartFixture f(80, 25);
  f.AddAfter(3'000'000'000u);
  f.AddAfter(1'500'000'000u);
  // 3'000'000'000 * 24 does not fit in 32 bits, so the product needs a wider type. Half the
  // maximum gives 25 - 12 = 13.
  EXPECT_EQ(f.Rows(), (std::vector<int>{1, 13}));
}

TEST(TimedWaveScroll, FullChartDropsTheOldestInterval) {
  ChartFixture f(80, 25);
  for (std::uint32_t i = 1; i <= 81; ++i)
    f.AddAfter(i);
  ASSERT_EQ(f.chart.Samples().size(), 80u);
  EXPECT_EQ(f.chart.Samples().front(), 2u);
  EXPECT_EQ(f.chart.Samples().back(), 81u);
  EXPECT_EQ(f.chart.MinIndex(), 1);  // 2 is now first
  EXPECT_EQ(f.chart.MaxIndex(), 80);
  // The line spans the whole width: its last column is drawn.
  EXPECT_EQ(f.chart.RowOf(80, 0), 1);
  bool lastColumnDrawn = false;
  for (int y = 0; y < 25; ++y)
    lastColumnDrawn |= f.At(79, y) == kFore;
  EXPECT_TRUE(lastColumnDrawn);
}

TEST(TimedWaveScroll, TiedMaximumKeepsTheEarlierAndFindsTheLaterWhenItLeaves) {
  ChartFixture f(4, 25);
  for (std::uint32_t ms : {5u, 9u, 3u, 9u})
    f.AddAfter(ms);
  EXPECT_EQ(f.chart.MaxIndex(), 2);
  EXPECT_EQ(f.chart.MinIndex(), 3);
  f.AddAfter(1);  // drops 5: places shift down
  EXPECT_EQ(f.chart.Samples(), (std::vector<std::uint32_t>{9, 3, 9, 1}));
  EXPECT_EQ(f.chart.MaxIndex(), 1);
  EXPECT_EQ(f.chart.MinIndex(), 4);
  f.AddAfter(2);  // drops the earlier 9
  EXPECT_EQ(f.chart.Samples(), (std::vector<std::uint32_t>{3, 9, 1, 2}));
  EXPECT_EQ(f.chart.MaxIndex(), 2);
  EXPECT_EQ(f.chart.MaxValue(), 9u);
  // When the earlier 9 leaves, the maximum must be searched again, while the minimum 1 just moves
  // from place 4 to 3.
  EXPECT_EQ(f.chart.MinIndex(), 3);
  // The image scrolled with the samples: column 0 now starts at the row of 3.
  EXPECT_EQ(f.At(0, f.chart.RowOf(1, 0)), kFore);
}

TEST(TimedWaveScroll, ResizeDropsOldestAndKeepsExtremesTrue) {
  ChartFixture f(4, 25);
  for (std::uint32_t ms : {9u, 1u, 5u, 7u})
    f.AddAfter(ms);
  f.chart.Resize(2, 25);
  // Both old extremes, 9 and 1, are among the dropped samples, so shifting their places would not
  // be enough.
  EXPECT_EQ(f.chart.Samples(), (std::vector<std::uint32_t>{5, 7}));
  EXPECT_EQ(f.chart.MinIndex(), 1);
  EXPECT_EQ(f.chart.MinValue(), 5u);
  EXPECT_EQ(f.chart.MaxIndex(), 2);
  EXPECT_EQ(f.chart.MaxValue(), 7u);
  f.AddAfter(6);
  EXPECT_EQ(f.chart.Samples(), (std::vector<std::uint32_t>{7, 6}));
  EXPECT_EQ(f.chart.MinValue(), 6u);
  EXPECT_EQ(f.chart.MaxValue(), 7u);
}

TEST(TimedWaveScroll, ZeroWidthChartStoresNothing) {
  ChartFixture f(0, 25);
  f.AddAfter(10);
  EXPECT_TRUE(f.chart.Samples().empty());
  EXPECT_EQ(f.added, 1);
}

TEST(TimedWaveEvents, AddedComesAfterTheYieldAndClearRaisesNothing) {
  ChartFixture f(80, 25);
  int yieldsWhenAdded = -1;
  f.chart.SetOnAdded([&] { yieldsWhenAdded = f.platform.Yields(); });
  f.AddAfter(10);
  // The callback reads the yield count while Add() is still running; a yield made after it would
  // leave 0 here.
  EXPECT_EQ(yieldsWhenAdded, 1);
  yieldsWhenAdded = -1;
  f.chart.Clear();
  EXPECT_EQ(yieldsWhenAdded, -1);
  EXPECT_TRUE(f.chart.Samples().empty());
  EXPECT_EQ(f.At(0, 19), kBack);
}

TEST(TimedWaveEvents, FirstAddBeforeClearCountsFromCreation) {
  ControlsFakePlatform platform;
  platform.SetTick(12345);
  TimedWave chart(platform, 80, 25);
  chart.Add();
  // The clock already reads 12345 at construction, so without a Clear() the first interval is
  // measured from tick 0.
  EXPECT_EQ(chart.Samples(), (std::vector<std::uint32_t>{12345}));
}

TEST(TimedWaveProperties, DefaultsDesignAndMarks) {
  ControlsFakePlatform platform;
  TimedWave chart(platform, 80, 25);
  EXPECT_EQ(ResolveColor(chart.BackColor()), Rgb(128, 128, 128));  // application workspace
  EXPECT_EQ(ResolveColor(chart.ForeColor()), Rgb(0, 0, 0));        // button text
  EXPECT_EQ(chart.DrawWidth(), 1);
  EXPECT_FALSE(chart.FromZero());
  chart.ReadProperties(timed_wave1::Design());
  EXPECT_EQ(ResolveColor(chart.BackColor()), kBack);
  EXPECT_EQ(ResolveColor(chart.ForeColor()), kFore);
  EXPECT_TRUE(chart.Marks().Keys().empty());
  chart.SetDrawWidth(3);
  chart.SetFromZero(true);
  EXPECT_EQ(chart.Marks().Keys(),
            (std::vector<std::string>{timed_wave_key::kDrawWidth, timed_wave_key::kFromZero}));
  const TimedWaveProperties out = chart.WriteProperties();
  EXPECT_EQ(out.DrawWidth, 3);
  EXPECT_TRUE(out.FromZero);
}

}  // namespace
}  // namespace sx::controls
