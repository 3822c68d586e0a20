// The pointer tracker: the retry buttons' accelerating repeat on a virtual clock, the retry
// bounds, and the hover highlight of the bar buttons and the GO button.
#include <gtest/gtest.h>

#include "support/panel_fake_platform.h"

namespace sx::mainwindow {
namespace {

using testing::PanelRig;

constexpr Point kIncrease = {152, 67};  // panel points
constexpr Point kDecrease = {140, 67};

// RECOVER is selected because the retry buttons belong to that mode's panel.
class RetryRepeat : public ::testing::Test {
 protected:
  RetryRepeat() { rig.state.SelectedMode = engine::Mode::kRecover; }
  // Presses without releasing and keeps the window point, so a test can later release there or
  // bring the pointer back.
  void Hold(Point panel) {
    button = rig.Panel(panel.x, panel.y);
    rig.Press(button);
  }
  PanelRig rig;
  Point button{};
};

// Up to repeat 99 the value is 201 + n, as the press itself counts once. Repeats 100 to 149 add 50
// * 5 and give 550, so repeat 150 shows 570. Repeats 150 to 199 add 50 * 20 and give 1550, so
// repeat 200 shows 1650.
TEST_F(RetryRepeat, HeldIncreaseAcceleratesInIntervalAndStep) {
  render::WindowState& s = rig.state;
  ASSERT_EQ(s.RetryCounter, 200);
  Hold(kIncrease);
  EXPECT_EQ(s.RetryCounter, 201);  // once at the press
  EXPECT_EQ(rig.input.TrackState(), track::kRetryHold);

  // (time since the press, value): repeats 1..9 every 300 ms, 10..29 every 100 ms, 30..49
  // every 50 ms, then every 10 ms; repeats 100.. add 5, 150.. add 20, 200.. add 100.
  struct Point_ {
    std::int64_t at;
    int value;
    int interval;
  };
  // The interval is the one in force after the tick at that time: repeat 9 falls at 9 * 300 = 2700
  // ms and has already switched the timer to 100 ms.
  const Point_ checkpoints[] = {
      {299, 201, 300},
      {300, 202, 300},
      {2700, 210, 100},
      {2800, 211, 100},
      {4700, 230, 50},
      {4750, 231, 50},
      {5700, 250, 10},
      {5710, 251, 10},
      {5700 + 10 * 50, 300, 10},    // repeat 99
      {5700 + 10 * 51, 305, 10},    // repeat 100
      {5700 + 10 * 101, 570, 10},   // repeat 150
      {5700 + 10 * 151, 1650, 10},  // repeat 200
  };
  std::int64_t now = 0;
  for (const Point_& c : checkpoints) {
    // Advance takes a span and not a time of day, so the previous checkpoint is subtracted.
    rig.platform.Advance(c.at - now);
    now = c.at;
    EXPECT_EQ(s.RetryCounter, c.value) << "at " << c.at;
    EXPECT_EQ(rig.platform.IntervalOf(kCronoTimerId), c.interval) << "at " << c.at;
  }
  EXPECT_EQ(s.RetryLimit, s.RetryCounter - 200);  // moved together from 0

  // At 100 per repeat about 84 repeats reach the upper bound. The remaining ones must leave the
  // value there without ending the hold.
  rig.platform.Advance(10'000);
  EXPECT_EQ(s.RetryCounter, kRetryMax);
  EXPECT_EQ(rig.input.TrackState(), track::kRetryHold);  // still held, the value stays

  rig.Release(button);
  EXPECT_FALSE(rig.platform.TimerRunning(kCronoTimerId));
  EXPECT_EQ(rig.host.calls.back(), "button 4 3 6");
}

// The press gives 11 and ten repeats of 1 reach the lower bound after 2800 ms. The rest of the
// minute runs into the steps of 5, 20 and 100, which must not carry either value below it.
TEST_F(RetryRepeat, HeldDecreaseStopsAtOne) {
  rig.state.RetryCounter = 12;
  rig.state.RetryLimit = 12;
  Hold(kDecrease);
  EXPECT_EQ(rig.state.RetryCounter, 11);
  rig.platform.Advance(60'000);
  EXPECT_EQ(rig.state.RetryCounter, kRetryMin);
  EXPECT_EQ(rig.state.RetryLimit, kRetryMin);
}

// Unlike a held toggle, which sinks again when the pointer returns, a retry hold ends on the first
// tick that finds the pointer elsewhere. That tick still counts once, hence 204 and not 203.
TEST_F(RetryRepeat, DraggingOffEndsTheRepeatForGood) {
  render::WindowState& s = rig.state;
  Hold(kIncrease);
  rig.platform.Advance(600);
  ASSERT_EQ(s.RetryCounter, 203);
  rig.PointAt(rig.Panel(kDecrease.x, kDecrease.y));  // onto the other retry button
  rig.platform.Advance(300);                         // the tick that finds it gone
  EXPECT_EQ(s.RetryCounter, 204);
  EXPECT_EQ(rig.input.TrackState(), track::kIdle);
  EXPECT_FALSE(rig.platform.TimerRunning(kCronoTimerId));
  EXPECT_EQ(rig.host.calls.back(), "button 4 3 6");
  rig.PointAt(button);
  rig.platform.Advance(3000);
  EXPECT_EQ(s.RetryCounter, 204);
  rig.Release(button);
  EXPECT_EQ(s.RetryCounter, 204);
}

// One redraw for the press and three for the repeats at 300, 600 and 900 ms.
TEST_F(RetryRepeat, EveryReadOutChangeIsRedrawn) {
  Hold(kIncrease);
  rig.platform.Advance(900);
  EXPECT_EQ(rig.host.CallsStartingWith("retry").size(), 4u);
}

// Each value is bounded on its own. 9950 + 100 stops at 9999 while the limit goes from 200 to 300.
// A limit of 0 is below the range, and a decrease lifts it to 1.
TEST(RetryStep, BothValuesStayWithinOneTo9999) {
  struct Case {
    int counter, limit, item, amount;
    int counterAfter, limitAfter;
  };
  const Case cases[] = {
      {9999, 9999, item::kRetryIncrease, 1, 9999, 9999},
      {9998, 9998, item::kRetryIncrease, 5, 9999, 9999},
      {9950, 200, item::kRetryIncrease, 100, 9999, 300},
      {200, 0, item::kRetryIncrease, 1, 201, 1},
      {1, 1, item::kRetryDecrease, 1, 1, 1},
      {3, 3, item::kRetryDecrease, 5, 1, 1},
      {200, 0, item::kRetryDecrease, 1, 199, 1},
      {200, 9999, item::kRetryIncrease, 100, 300, 9999},
  };
  for (const Case& c : cases) {
    render::WindowState s;
    s.RetryCounter = c.counter;
    s.RetryLimit = c.limit;
    ApplyRetryStep(s, c.item, c.amount);
    EXPECT_EQ(s.RetryCounter, c.counterAfter) << c.counter << " " << c.item;
    EXPECT_EQ(s.RetryLimit, c.limitAfter) << c.counter << " " << c.item;
  }
}

// Three ticks over the button log one entry, so the tracker draws when the look changes and not on
// each tick.
TEST(BarHover, ViewButtonLightsOnceAndGoesOutWhenLeft) {
  PanelRig rig;
  const Point over = {360, 284 + 10};  // view button 1 in FULL VIEW
  rig.PointAt(over);
  rig.input.HoverBarButton(BarButton::kView1);
  EXPECT_EQ(rig.input.TrackState(), 4);
  rig.platform.Advance(kTrackIntervalMs * 3);
  EXPECT_EQ(rig.host.calls, std::vector<std::string>{"view 1 lit"});
  EXPECT_TRUE(rig.input.ViewLit(render::View::kSurface));

  // Another hover cannot start while this one is followed.
  rig.input.HoverBarButton(BarButton::kClose);
  // Refused with false, and the state stays 4: one timer and one state serve a single hover at a
  // time.
  EXPECT_FALSE(rig.input.BeginGoHover());
  EXPECT_EQ(rig.input.TrackState(), 4);

  rig.PointAt({354 + 11, 284 + 10});  // just right of it
  // The tick notices that the pointer has left. It restores the look, stops the timer and returns
  // the tracker to idle.
  rig.platform.Advance(kTrackIntervalMs);
  EXPECT_EQ(rig.host.calls.back(), "view 1 normal");
  EXPECT_FALSE(rig.input.ViewLit(render::View::kSurface));
  EXPECT_EQ(rig.input.TrackState(), track::kIdle);
  EXPECT_FALSE(rig.platform.TimerRunning(kCronoTimerId));
}

TEST(BarHover, GoButtonHoverSetsAndClearsGoPressed) {
  PanelRig rig;
  rig.state.CurrentView = render::View::kCentral;
  rig.PointAt({270, 32 + 10});
  // Starting the hover sets the state at once; the pressed look is checked after the first tick.
  ASSERT_TRUE(rig.input.BeginGoHover());
  EXPECT_EQ(rig.input.TrackState(), track::kGoHover);
  rig.platform.Advance(kTrackIntervalMs);
  EXPECT_EQ(rig.host.calls.back(), "go pressed");
  rig.PointAt({270, 32 + 30});
  rig.platform.Advance(kTrackIntervalMs);
  EXPECT_EQ(rig.host.calls.back(), "go released");
  EXPECT_EQ(rig.input.TrackState(), track::kIdle);
  EXPECT_FALSE(rig.platform.TimerRunning(kCronoTimerId));
}

// The pointer stays over the close button, so the tracker would go on by itself. ReleaseOverForm
// has to end it without waiting for a tick.
TEST(BarHover, ReleaseOverTheFormStopsTheTracker) {
  PanelRig rig;
  rig.PointAt({180, 284 + 10});
  rig.input.HoverBarButton(BarButton::kClose);
  rig.platform.Advance(kTrackIntervalMs);
  ASSERT_TRUE(rig.input.CloseLit());
  rig.input.ReleaseOverForm();
  EXPECT_EQ(rig.input.TrackState(), track::kIdle);
  EXPECT_FALSE(rig.platform.TimerRunning(kCronoTimerId));
}

}  // namespace
}  // namespace sx::mainwindow
