#pragma once
// The common ground of the test platforms: a plain window that keeps what it is told, a
// Platform whose every call has a harmless answer, message boxes answered from a queue, and
// the timer table of a fake that delivers the ticks itself. Each test platform derives from
// StubPlatform and overrides only what its tests drive.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sx::testing {

// A window with a canvas, a shape, a title, a position and a visibility, counting refreshes.
// Its modal loop returns at once; a fake with a modal loop overrides RunModal and EndModal.
class StubWindow : public platform::Window {
 public:
  StubWindow(int width, int height) : canvas_(width, height) {}

  Surface& Canvas() override { return canvas_; }
  void SetClientSize(int width, int height) override { canvas_.Resize(width, height); }
  void SetShape(const Region& shape) override { shape_ = shape; }
  const Region& Shape() const override { return shape_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  const std::string& Title() const override { return title_; }
  void Move(int screenX, int screenY) override { position_ = {screenX, screenY}; }
  Point Position() const override { return position_; }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }
  void Refresh(const Rect&) override { ++refreshes_; }
  void BeginSystemMove() override {}
  void RunModal() override {}
  void EndModal() override {}

  int Refreshes() const { return refreshes_; }

 private:
  Surface canvas_;
  Region shape_;
  std::string title_;
  Point position_{};
  bool visible_ = false;
  int refreshes_ = 0;
};

// The answer of a box whose first button is taken: Ok, Abort, Yes or Retry.
platform::MessageResult FirstButton(platform::MessageButtons buttons);

// A Platform with nothing behind it: no windows, timers that never run, a clock that stands at
// 0, device time ignored, every box answered with its first button, no text typed, no help, a
// Random of 0.5 and the pointer at (0, 0). Yield counts the yields and runs the yield hook.
class StubPlatform : public platform::Platform {
 public:
  std::unique_ptr<platform::Window> CreateWindow(platform::WindowHandler&, int, int) override {
    return nullptr;
  }
  void StartTimer(int, int, platform::TimerCallback) override {}
  void StopTimer(int) override {}
  bool TimerRunning(int) const override { return false; }
  void Yield() override {
    ++yields_;
    if (onYield_) onYield_();
  }
  int Run() override { return 0; }
  void Quit(int) override {}
  std::uint32_t TickCount() const override { return 0; }
  platform::LocalTime LocalNow() const override { return {}; }
  void SpendDeviceTime(double) override {}
  void NoteRealDeviceRequest() override {}
  platform::MessageResult MessageBox(const std::string&, const std::string&, platform::MessageIcon,
                                     platform::MessageButtons buttons) override {
    return FirstButton(buttons);
  }
  std::optional<std::string> InputText(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  void OpenHelp() override {}
  double Random() override { return 0.5; }
  Point CursorPos() const override { return {}; }
  // The window's client origin sits at the window's Position() on the screen.
  Point ClientToScreen(const platform::Window& window, Point client) const override {
    const Point origin = window.Position();
    return {origin.x + client.x, origin.y + client.y};
  }

  int Yields() const { return yields_; }
  // Runs at every Yield, after the yield is counted.
  void OnYield(std::function<void()> hook) { onYield_ = std::move(hook); }

 private:
  int yields_ = 0;
  std::function<void()> onYield_;
};

// One message box as it was shown, with the answer it got.
struct ShownDialog {
  std::string text;
  std::string title;
  platform::MessageIcon icon = platform::MessageIcon::None;
  platform::MessageButtons buttons = platform::MessageButtons::Ok;
  platform::MessageResult answer = platform::MessageResult::Ok;
  bool answered = false;  // false: no answer was queued, the first button was taken
};

// Message boxes answered from a queue; a box with none queued takes its first button. Every box
// shown is recorded.
class QueuedAnswers {
 public:
  void Queue(platform::MessageResult answer) { answers_.push_back(answer); }
  // Records the box, runs `beforeAnswer` (which may queue the answer), then answers it.
  platform::MessageResult Answer(const std::string& text, const std::string& title,
                                 platform::MessageIcon icon, platform::MessageButtons buttons,
                                 const std::function<void()>& beforeAnswer = {});
  const std::vector<ShownDialog>& Shown() const { return shown_; }
  int Unanswered() const;

 private:
  std::deque<platform::MessageResult> answers_;
  std::vector<ShownDialog> shown_;
};

// The running timers of a fake that delivers the ticks itself, by hand or on its own virtual
// clock of type Time: each with its interval, its next due time and its start order.
template <typename Time>
class TimerTable {
 public:
  struct Timer {
    int intervalMs = 0;
    Time due{};
    std::uint64_t order = 0;
    bool firing = false;  // its tick runs now; it is not due again until the tick returns
    platform::TimerCallback onTick;
  };

  // Starting a running id restarts it: the new interval counts from `now`.
  void Start(int id, int intervalMs, Time now, platform::TimerCallback onTick) {
    Timer& t = timers_[id];
    t.intervalMs = intervalMs;
    t.due = now + static_cast<Time>(intervalMs);
    t.order = nextOrder_++;
    t.onTick = std::move(onTick);
  }
  void Stop(int id) { timers_.erase(id); }
  bool Running(int id) const { return timers_.count(id) != 0; }
  std::optional<int> Interval(int id) const {
    auto it = timers_.find(id);
    if (it == timers_.end()) return std::nullopt;
    return it->second.intervalMs;
  }
  const Timer* Find(int id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? nullptr : &it->second;
  }

  // The timer due first at or before `until`, of those due at once the one started first;
  // a timer whose tick runs now is left out.
  std::optional<int> EarliestDue(Time until = std::numeric_limits<Time>::max()) const {
    std::optional<int> best;
    const Timer* bestTimer = nullptr;
    for (const auto& [id, t] : timers_) {
      if (t.firing || t.due > until) continue;
      if (!bestTimer || t.due < bestTimer->due ||
          (t.due == bestTimer->due && t.order < bestTimer->order)) {
        best = id;
        bestTimer = &t;
      }
    }
    return best;
  }

  // Runs one tick of a running timer, its next one due an interval after `now`; false when
  // it does not run. The tick may stop or restart its own timer.
  bool Fire(int id, Time now) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    it->second.due = now + static_cast<Time>(it->second.intervalMs);
    it->second.firing = true;
    platform::TimerCallback tick = it->second.onTick;  // a copy: the timer may go away
    tick();
    auto again = timers_.find(id);
    if (again != timers_.end()) again->second.firing = false;
    return true;
  }

  std::map<int, Timer>& Entries() { return timers_; }
  const std::map<int, Timer>& Entries() const { return timers_; }

 private:
  std::map<int, Timer> timers_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace sx::testing
