#pragma once
// A platform for engine tests: no windows, one virtual clock moved only by device time and by
// RunFor, timers and scheduled events delivered inside Yield in time order, and queued dialog
// answers. Every dialog shown is recorded.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/stub_platform.h"

namespace sx::testing {

class EngineFakePlatform final : public StubPlatform {
 public:
  explicit EngineFakePlatform(std::uint32_t startTick = 0, platform::LocalTime startTime = {});

  // Platform
  void StartTimer(int id, int intervalMs, platform::TimerCallback onTick) override {
    timers_.Start(id, intervalMs, now_, std::move(onTick));
  }
  void StopTimer(int id) override { timers_.Stop(id); }
  bool TimerRunning(int id) const override { return timers_.Running(id); }
  void Yield() override;
  std::uint32_t TickCount() const override;
  platform::LocalTime LocalNow() const override;
  void SpendDeviceTime(double ms) override {
    now_ += ms;
    if (afterEveryRequest_) afterEveryRequest_();
  }
  void NoteRealDeviceRequest() override { SpendDeviceTime(1.0); }
  platform::MessageResult MessageBox(const std::string& text, const std::string& title,
                                     platform::MessageIcon icon,
                                     platform::MessageButtons buttons) override {
    return answers_.Answer(text, title, icon, buttons);
  }

  // Virtual milliseconds since the start.
  double Now() const { return now_; }
  // Lets ms of virtual time pass as an idle program does: due timers and events are delivered
  // at their times.
  void RunFor(double ms);
  // Runs fn inside the first Yield (or RunFor) at or after virtual time ms.
  void At(double ms, std::function<void()> fn);
  // Runs fn at every Yield, with the number of that Yield (1 for the first).
  void OnEveryYield(std::function<void(int)> fn) { onEveryYield_ = std::move(fn); }
  int YieldCount() const { return Yields(); }
  // Runs fn as each device request ends (when the drive charges its time), so a test can act
  // between two requests that have no yield between them.
  void AfterEveryRequest(std::function<void()> fn) { afterEveryRequest_ = std::move(fn); }

  void QueueAnswer(platform::MessageResult answer) { answers_.Queue(answer); }
  const std::vector<ShownDialog>& Dialogs() const { return answers_.Shown(); }
  int UnansweredDialogs() const { return answers_.Unanswered(); }

 private:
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
  TimerTable<double> timers_;
  std::vector<Event> events_;
  std::uint64_t nextEventOrder_ = 0;
  std::function<void(int)> onEveryYield_;
  std::function<void()> afterEveryRequest_;
  QueuedAnswers answers_;
};

}  // namespace sx::testing
