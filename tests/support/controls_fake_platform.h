#pragma once
// A platform for the control tests: timers that run only when a test fires them, a tick
// counter the test sets, a pointer the test moves, a window origin on the screen, and a count
// of yields. No windows are created; ControlsFakeWindow stands in for a host window.
#include <cstdint>
#include <optional>

#include "support/stub_platform.h"

namespace sx::testing {

using ControlsFakeWindow = StubWindow;

class ControlsFakePlatform final : public StubPlatform {
 public:
  void StartTimer(int id, int intervalMs, platform::TimerCallback onTick) override {
    timers_.Start(id, intervalMs, tick_, std::move(onTick));
  }
  void StopTimer(int id) override { timers_.Stop(id); }
  bool TimerRunning(int id) const override { return timers_.Running(id); }
  std::uint32_t TickCount() const override { return tick_; }
  Point CursorPos() const override { return pointer_; }

  // Runs one tick of a running timer; false when it does not run.
  bool FireTimer(int id) { return timers_.Fire(id, tick_); }
  std::optional<int> TimerInterval(int id) const { return timers_.Interval(id); }
  void SetTick(std::uint32_t tick) { tick_ = tick; }
  void AdvanceTick(std::uint32_t ms) { tick_ += ms; }
  void MovePointer(int screenX, int screenY) { pointer_ = {screenX, screenY}; }

 private:
  TimerTable<std::uint32_t> timers_;
  std::uint32_t tick_ = 0;
  Point pointer_{};
};

}  // namespace sx::testing
