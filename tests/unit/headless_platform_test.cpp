/*
 * Checks the headless platform, whose clock is virtual: it advances when a test spends device time
 * or when a run loop jumps to the next wake-up. Timers and scripted events that have come due are
 * delivered in Yield, Run or RunModal, not at the moment time is spent. The tests therefore spend
 * time, yield, and then compare a log or a list of ticks with exact values. Dialog answers have to
 * be queued before the dialog opens.
 */
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx::platform {
namespace {

// Scripted events at fixed virtual times, each logging its name when delivered.
class FixedEvents final : public ScheduledEvents {
 public:
  // The events must be given in time order, since they are handed out as listed. The log is held
  // by reference and must outlive this object.
  FixedEvents(std::vector<std::pair<std::uint64_t, std::string>> events,
              std::vector<std::string>& log)
      : events_(std::move(events)), log_(log) {}
  std::optional<std::uint64_t> NextDue() override {
    if (next_ >= events_.size()) return std::nullopt;
    return events_[next_].first;
  }
  // Needs an event still waiting, which NextDue reports by returning a time. It moves to the next
  // event, so each is delivered once.
  void DeliverNext() override { log_.push_back(events_[next_++].second); }

 private:
  std::vector<std::pair<std::uint64_t, std::string>> events_;
  std::vector<std::string>& log_;
  std::size_t next_ = 0;
};

TEST(HeadlessPlatform, TimersFireBeforeScriptEventsAtEqualTimesInStartOrder) {
  HeadlessPlatform p(0, {});
  std::vector<std::string> log;
  // Both timers and the first event are due at 100, so one yield at 120 has to choose an order
  // among all three. The event at 150 must wait.
  FixedEvents events({{100, "script"}, {150, "late script"}}, log);
  p.SetEvents(&events);
  p.StartTimer(2, 100, [&] { log.push_back("second timer @" + std::to_string(p.Now())); });
  p.StartTimer(1, 100, [&] {
    log.push_back("first timer @" + std::to_string(p.Now()));
    // A timer may stop itself from inside its own callback.
    p.StopTimer(1);
  });
  // Started later, but id 1 was started after id 2: start order, not id order, decides.
  p.SpendDeviceTime(120);
  p.Yield();
  EXPECT_EQ(log, (std::vector<std::string>{"second timer @120", "first timer @120", "script"}));
  EXPECT_EQ(p.Now(), 120u);  // a yield never moves the clock
  log.clear();
  // Reaches 150 exactly, and an event is due at its own time. The second timer is not due again
  // yet, so the log holds the event alone.
  p.SpendDeviceTime(30);
  p.Yield();
  EXPECT_EQ(log, (std::vector<std::string>{"late script"}));
}

TEST(HeadlessPlatform, StoppedTimerNeverFiresAndOverdueTimerFiresOnce) {
  HeadlessPlatform p(0, {});
  int stopped = 0, periodic = 0;
  p.StartTimer(7, 10, [&] { ++stopped; });
  p.StopTimer(7);
  p.StartTimer(8, 50, [&] { ++periodic; });
  // Missed intervals are not made up: the next yield runs the callback once.
  p.SpendDeviceTime(200);  // four intervals overdue
  p.Yield();
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(periodic, 1);
  p.SpendDeviceTime(49);
  p.Yield();
  EXPECT_EQ(periodic, 1);  // rescheduled from 200, so due at 250
  p.SpendDeviceTime(1);
  p.Yield();
  EXPECT_EQ(periodic, 2);
}

TEST(HeadlessPlatform, IdleLoopJumpsToTheNextWakeUpAndEndsWithQuit) {
  HeadlessPlatform p(0, {});
  std::vector<std::string> log;
  FixedEvents events({{1000, "a"}, {5000, "b"}}, log);
  p.SetEvents(&events);
  std::vector<std::uint64_t> ticks;
  // The clock lands on each due time exactly, so the ticks are clean multiples of 1500 with the
  // events at 1000 and 5000 in between. A repeating timer would keep the loop alive, so the
  // callback has to quit, and Run returns the value given to Quit.
  p.StartTimer(1, 1500, [&] {
    ticks.push_back(p.Now());
    if (p.Now() >= 6000) p.Quit(4);
  });
  EXPECT_EQ(p.Run(), 4);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{1500, 3000, 4500, 6000}));
}

TEST(HeadlessPlatform, TickCounterWrapsAndLocalTimeFollowsTheClock) {
  // The counter starts 6 below the 32-bit limit. Adding 10.5 ms passes it and leaves 4, with the
  // half millisecond kept for the next call. Local time counts from the start value of the clock,
  // so it does not jump at the wrap.
  HeadlessPlatform p(4294967290u, *ParseLocalTime("1999-12-31 23:59:58"));
  EXPECT_EQ(p.TickCount(), 4294967290u);
  p.SpendDeviceTime(10.5);
  EXPECT_EQ(p.TickCount(), 4u);
  p.SpendDeviceTime(0.5);  // fractions of device time add up
  EXPECT_EQ(p.TickCount(), 5u);
  p.SpendDeviceTime(1989);  // 2000 ms in all
  LocalTime t = p.LocalNow();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.second, 0);
  // Refused are a day that does not exist in that year, hour 24, and a date without a time.
  EXPECT_FALSE(ParseLocalTime("2001-02-29 00:00:00"));
  EXPECT_FALSE(ParseLocalTime("2000-01-01 24:00:00"));
  EXPECT_FALSE(ParseLocalTime("2000-01-01"));
}

TEST(HeadlessPlatform, DialogsTakeQueuedAnswersOrEndTheRun) {
  HeadlessPlatform p(0, {});
  p.QueueAnswer({DialogAnswer::Kind::Button, "Retry"});
  EXPECT_EQ(p.MessageBox("Error Reading Disk", "Error", MessageIcon::Warning,
                         MessageButtons::AbortRetryIgnore),
            MessageResult::Retry);
  // The first box used up the queued answer, so this one has none and ends the run.
  EXPECT_THROW(p.MessageBox("x", "Error", MessageIcon::Warning, MessageButtons::Ok),
               HeadlessRunFailed);
  // The box has no Yes button, so the answer does not fit and the run ends. That answer is used up
  // all the same, as the next dialog takes the text queued after it.
  p.QueueAnswer({DialogAnswer::Kind::Button, "Yes"});
  EXPECT_THROW(p.MessageBox("x", "Error", MessageIcon::Warning, MessageButtons::Ok),
               HeadlessRunFailed);
  p.QueueAnswer({DialogAnswer::Kind::Text, "DISK1.SAV"});
  EXPECT_EQ(p.InputText("NAME", "Sectorix", "SCTRX.SAV"), "DISK1.SAV");
  p.QueueAnswer({DialogAnswer::Kind::CancelText, ""});
  EXPECT_EQ(p.InputText("NAME", "Sectorix", "SCTRX.SAV"), std::nullopt);
  p.SetAutoAnswer(true);
  EXPECT_EQ(p.MessageBox("x", "Error", MessageIcon::Warning, MessageButtons::YesNo),
            MessageResult::Yes);
  // Automatic answers cancel a text prompt; they do not accept its default.
  EXPECT_EQ(p.InputText("NAME", "Sectorix", "SCTRX.SAV"), std::nullopt);
}

class RecordingHandler final : public WindowHandler {
 public:
  std::vector<std::string> log;
  void OnMouseDown(MouseButton b, int x, int y) override { Add("down", b, x, y); }
  void OnMouseUp(MouseButton b, int x, int y) override { Add("up", b, x, y); }
  void OnKeyUp(int key) override { log.push_back("keyup " + std::to_string(key)); }

 private:
  void Add(const char* what, MouseButton b, int x, int y) {
    log.push_back(std::string(what) + (b == MouseButton::Right ? " right " : " left ") +
                  std::to_string(x) + "," + std::to_string(y));
  }
};

TEST(HeadlessPlatform, InputGoesToTheModalWindowWhileItRuns) {
  HeadlessPlatform p(0, {});
  RecordingHandler mainHandler, aboutHandler;
  auto main = p.CreateWindow(mainHandler, 572, 405);
  main->Move(100, 50);
  p.PressButton(MouseButton::Left, 3, 4);
  // Button positions are relative to the window, the cursor is in screen coordinates: 100 + 3 and
  // 50 + 4.
  EXPECT_EQ(p.CursorPos(), (Point{103, 54}));
  auto about = p.CreateWindow(aboutHandler, 200, 100);
  // RunModal does not return until EndModal is called, so the input and the end of the dialog must
  // come from a timer started beforehand.
  p.StartTimer(1, 10, [&] {
    p.ReleaseButton(MouseButton::Right, 5, 6);
    p.KeyUp(39);
    about->EndModal();
  });
  about->RunModal();
  EXPECT_EQ(mainHandler.log, (std::vector<std::string>{"down left 3,4"}));
  EXPECT_EQ(aboutHandler.log, (std::vector<std::string>{"up right 5,6", "keyup 39"}));
  EXPECT_EQ(p.Now(), 10u);
}

}  // namespace
}  // namespace sx::platform

namespace sx::platform {
namespace {

TEST(HeadlessPlatform, TimerRestartedFromItsOwnCallbackKeepsFiring) {
  HeadlessPlatform p(0, {});
  std::vector<std::uint64_t> ticks;
  std::function<void()> tick = [&] {
    ticks.push_back(p.Now());
    // Replaces the timer while its own callback is running. The new interval counts from the
    // current time: the tick at 300 asks for 600, and the one at 600 asks for 700 but is only
    // served by the yield at 900.
    p.StartTimer(3, ticks.size() == 1 ? 300 : 100, tick);  // a slower first step, then faster
  };
  p.StartTimer(3, 20, tick);
  for (int i = 0; i < 4; ++i) {
    p.SpendDeviceTime(300);
    p.Yield();
  }
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{300, 600, 900, 1200}));
}

}  // namespace
}  // namespace sx::platform
