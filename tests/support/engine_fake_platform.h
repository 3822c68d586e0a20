#pragma once
// A platform for engine tests: no windows, one virtual clock moved only by device time and by
// RunFor, timers and scheduled events delivered inside Yield in time order, and queued dialog
// answers. Every dialog shown is recorded.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sx::testing {

struct ShownDialog {
  std::string text;
  std::string title;
  platform::MessageIcon icon = platform::MessageIcon::None;
  platform::MessageButtons buttons = platform::MessageButtons::Ok;
  platform::MessageResult answer = platform::MessageResult::Ok;
  bool answered = false;  // false: no answer was queued, the default button was taken
};

class EngineFakePlatform final : public platform::Platform {
 public:
  explicit EngineFakePlatform(std::uint32_t startTick = 0, platform::LocalTime startTime = {});

  // Platform
  std::unique_ptr<platform::Window> CreateWindow(platform::WindowHandler&, int, int) override {
    return nullptr;
  }
  void StartTimer(int id, int intervalMs, platform::TimerCallback onTick) override;
  void StopTimer(int id) override;
  bool TimerRunning(int id) const override;
  void Yield() override;
  int Run() override { return 0; }
  void Quit(int) override {}
  std::uint32_t TickCount() const override;
  platform::LocalTime LocalNow() const override;
  void SpendDeviceTime(double ms) override;
  void NoteRealDeviceRequest() override { SpendDeviceTime(1.0); }
  platform::MessageResult MessageBox(const std::string& text, const std::string& title,
                                     platform::MessageIcon icon,
                                     platform::MessageButtons buttons) override;
  std::optional<std::string> InputText(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  void OpenHelp() override {}
  double Random() override { return 0.5; }
  Point CursorPos() const override { return {}; }
  Point ClientToScreen(const platform::Window&, Point client) const override { return client; }

  // Virtual milliseconds since the start.
  double Now() const { return now_; }
  // Lets ms of virtual time pass as an idle program does: due timers and events are delivered
  // at their times.
  void RunFor(double ms);
  // Runs fn inside the first Yield (or RunFor) at or after virtual time ms.
  void At(double ms, std::function<void()> fn);
  // Runs fn at every Yield, with the number of that Yield (1 for the first).
  void OnEveryYield(std::function<void(int)> fn) { onYield_ = std::move(fn); }
  int YieldCount() const { return yields_; }

  void QueueAnswer(platform::MessageResult answer) { answers_.push_back(answer); }
  const std::vector<ShownDialog>& Dialogs() const { return dialogs_; }
  int UnansweredDialogs() const;

 private:
  struct Timer {
    int intervalMs = 0;
    double due = 0;
    std::uint64_t order = 0;
    bool firing = false;
    platform::TimerCallback onTick;
  };
  struct Event {
    double due = 0;
    std::uint64_t order = 0;
    std::function<void()> fn;
  };
  // Delivers the earliest due timer or event; false when none is due.
  bool DeliverOne();
  std::optional<double> NextWakeUp() const;

  double now_ = 0;
  std::uint32_t startTick_;
  platform::LocalTime startTime_;
  std::map<int, Timer> timers_;
  std::vector<Event> events_;
  std::uint64_t nextOrder_ = 0;
  std::function<void(int)> onYield_;
  int yields_ = 0;
  std::deque<platform::MessageResult> answers_;
  std::vector<ShownDialog> dialogs_;
};

}  // namespace sx::testing
