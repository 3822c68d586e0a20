#include "support/engine_fake_platform.h"

#include <algorithm>
#include <cmath>

namespace sx::testing {

using platform::MessageButtons;
using platform::MessageResult;

EngineFakePlatform::EngineFakePlatform(std::uint32_t startTick, platform::LocalTime startTime)
    : startTick_(startTick), startTime_(startTime) {}

void EngineFakePlatform::StartTimer(int id, int intervalMs, platform::TimerCallback onTick) {
  Timer& t = timers_[id];
  t.intervalMs = intervalMs;
  t.due = now_ + intervalMs;
  t.order = nextOrder_++;
  t.onTick = std::move(onTick);
}

void EngineFakePlatform::StopTimer(int id) {
  timers_.erase(id);
}

bool EngineFakePlatform::TimerRunning(int id) const {
  return timers_.count(id) != 0;
}

std::optional<double> EngineFakePlatform::NextWakeUp() const {
  std::optional<double> next;
  for (const auto& [id, t] : timers_)
    if (!t.firing && (!next || t.due < *next)) next = t.due;
  for (const Event& e : events_)
    if (!next || e.due < *next) next = e.due;
  return next;
}

bool EngineFakePlatform::DeliverOne() {
  // The earliest due timer, then the earliest due event; at equal times timers go first.
  int timerId = 0;
  const Timer* timer = nullptr;
  for (const auto& [id, t] : timers_) {
    if (t.firing || t.due > now_) continue;
    if (!timer || t.due < timer->due || (t.due == timer->due && t.order < timer->order)) {
      timer = &t;
      timerId = id;
    }
  }
  auto event = events_.end();
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->due > now_) continue;
    if (event == events_.end() || it->due < event->due ||
        (it->due == event->due && it->order < event->order))
      event = it;
  }
  if (timer && (event == events_.end() || timer->due <= event->due)) {
    Timer& t = timers_[timerId];
    t.due = now_ + t.intervalMs;  // an overdue timer fires once, rescheduled from now
    t.firing = true;
    platform::TimerCallback tick = t.onTick;
    tick();
    auto again = timers_.find(timerId);
    if (again != timers_.end()) again->second.firing = false;
    return true;
  }
  if (event != events_.end()) {
    std::function<void()> fn = std::move(event->fn);
    events_.erase(event);
    fn();
    return true;
  }
  return false;
}

void EngineFakePlatform::Yield() {
  ++yields_;
  if (onYield_) onYield_(yields_);
  while (DeliverOne()) {
  }
}

void EngineFakePlatform::RunFor(double ms) {
  // Timers whose ticks take device time run back to back; the run ends once the time is up.
  const double end = now_ + ms;
  for (;;) {
    while (now_ <= end && DeliverOne()) {
    }
    if (now_ > end) break;
    std::optional<double> next = NextWakeUp();
    if (!next || *next > end) break;
    now_ = std::max(now_, *next);
  }
  now_ = std::max(now_, end);
}

void EngineFakePlatform::At(double ms, std::function<void()> fn) {
  events_.push_back(Event{ms, nextOrder_++, std::move(fn)});
}

std::uint32_t EngineFakePlatform::TickCount() const {
  return startTick_ + static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(now_)));
}

platform::LocalTime EngineFakePlatform::LocalNow() const {
  platform::LocalTime t = startTime_;
  long long seconds = t.hour * 3600LL + t.minute * 60LL + t.second +
                      static_cast<long long>(std::floor(now_ / 1000.0));
  t.day += static_cast<int>(seconds / 86400);
  seconds %= 86400;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds % 3600 / 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

void EngineFakePlatform::SpendDeviceTime(double ms) {
  now_ += ms;
}

static MessageResult DefaultButton(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
      return MessageResult::Ok;
    case MessageButtons::AbortRetryIgnore:
      return MessageResult::Abort;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
      return MessageResult::Yes;
    case MessageButtons::RetryCancel:
      return MessageResult::Retry;
  }
  return MessageResult::Ok;
}

MessageResult EngineFakePlatform::MessageBox(const std::string& text, const std::string& title,
                                             platform::MessageIcon icon, MessageButtons buttons) {
  ShownDialog d{text, title, icon, buttons, DefaultButton(buttons), false};
  if (!answers_.empty()) {
    d.answer = answers_.front();
    d.answered = true;
    answers_.pop_front();
  }
  dialogs_.push_back(d);
  return d.answer;
}

int EngineFakePlatform::UnansweredDialogs() const {
  return static_cast<int>(
      std::count_if(dialogs_.begin(), dialogs_.end(), [](const auto& d) { return !d.answered; }));
}

}  // namespace sx::testing
