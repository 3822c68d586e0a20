#pragma once
// A tiny Platform for About box tests: windows with a surface and a shape, periodic timers on
// a virtual clock, and a modal loop that lets the test act between timer ticks.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/fixed_random.h"
#include "support/stub_platform.h"

namespace sx::testing {

class AboutFakePlatform;

class AboutFakeWindow final : public StubWindow {
 public:
  AboutFakeWindow(AboutFakePlatform& platform, platform::WindowHandler& handler, int w, int h);
  ~AboutFakeWindow() override;

  void BeginSystemMove() override { ++systemMoves_; }
  void RunModal() override;
  void EndModal() override { modal_ = false; }

  platform::WindowHandler& Handler() { return handler_; }
  int SystemMoves() const { return systemMoves_; }

 private:
  AboutFakePlatform& platform_;
  platform::WindowHandler& handler_;
  bool modal_ = false;
  int systemMoves_ = 0;
};

class AboutFakePlatform final : public StubPlatform {
 public:
  // Called by a modal loop before each timer tick; the test acts here (input, checks).
  // Returning false ends the loop as a quitting program would.
  using ModalStep = std::function<bool(AboutFakeWindow& modal)>;
  void OnModalStep(ModalStep step) { modalStep_ = std::move(step); }

  std::unique_ptr<platform::Window> CreateWindow(platform::WindowHandler& handler, int width,
                                                 int height) override;
  void StartTimer(int id, int intervalMs, platform::TimerCallback onTick) override {
    timers_.Start(id, intervalMs, now_, std::move(onTick));
  }
  void StopTimer(int id) override { timers_.Stop(id); }
  bool TimerRunning(int id) const override { return timers_.Running(id); }
  std::uint32_t TickCount() const override { return static_cast<std::uint32_t>(now_); }
  double Random() override { return random_.Next(); }

  std::uint64_t Now() const { return now_; }
  int TimerInterval(int id) const { return timers_.Interval(id).value_or(0); }
  const std::vector<AboutFakeWindow*>& Windows() const { return windows_; }

 private:
  friend class AboutFakeWindow;
  // Runs the modal loop of `w` until it ends, or until nothing can happen any more.
  void ModalLoop(AboutFakeWindow& w, const bool& running);

  std::uint64_t now_ = 0;
  TimerTable<std::uint64_t> timers_;
  std::vector<AboutFakeWindow*> windows_;
  ModalStep modalStep_;
  platform::FixedRandom random_;
};

}  // namespace sx::testing
