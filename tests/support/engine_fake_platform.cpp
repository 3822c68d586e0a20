/*
 * Simulates time for engine tests with a single clock, now_, in virtual milliseconds. Timers and
 * events wait until Yield or RunFor has DeliverOne run those that are due. Yield itself leaves the
 * clock alone, while RunFor jumps it from one due time to the next. A callback may spend device
 * time, so the clock can also move during delivery.
 */
#include "support/engine_fake_platform.h"

#include <algorithm>
#include <cmath>

namespace sx::testing {

EngineFakePlatform::EngineFakePlatform(std::uint32_t startTick, platform::LocalTime startTime)
    : startTick_(startTick), startTime_(startTime) {}

// The time returned may already lie in the past, which is why RunFor takes the larger of it and
// now_.
std::optional<double> EngineFakePlatform::NextWakeUp() const {
  std::optional<double> next;
  if (std::optional<int> timer = timers_.EarliestDue()) next = timers_.Find(*timer)->due;
  for (const Event& e : events_)
    if (!next || e.due < *next) next = e.due;
  return next;
}

bool EngineFakePlatform::DeliverOne() {
  // The earliest due timer, then the earliest due event; at equal times timers go first.
  const std::optional<int> timer = timers_.EarliestDue(now_);
  auto event = events_.end();
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->due > now_) continue;
    // The order number settles ties, so events set for the same time run in the order they were
    // scheduled.
    if (event == events_.end() || it->due < event->due ||
        (it->due == event->due && it->order < event->order))
      event = it;
  }
  if (timer && (event == events_.end() || timers_.Find(*timer)->due <= event->due)) {
    timers_.Fire(*timer, now_);  // an overdue timer fires once, rescheduled from now
    return true;
  }
  if (event != events_.end()) {
    // Taken out of the list before the call: fn may call At, which can invalidate the iterator, or
    // Yield, which would otherwise deliver the same event again.
    std::function<void()> fn = std::move(event->fn);
    events_.erase(event);
    fn();
    return true;
  }
  return false;
}

void EngineFakePlatform::Yield() {
  StubPlatform::Yield();
  if (onEveryYield_) onEveryYield_(Yields());
  while (DeliverOne()) {
  }
}

void EngineFakePlatform::RunFor(double ms) {
  // Timers whose ticks take device time run back to back; the run ends once the time is up.
  const double end = now_ + ms;
  for (;;) {
    // The time is checked before each delivery because a callback may itself move the clock past
    // the end.
    while (now_ <= end && DeliverOne()) {
    }
    if (now_ > end) break;
    std::optional<double> next = NextWakeUp();
    if (!next || *next > end) break;
    now_ = std::max(now_, *next);
  }
  // Idle time still counts: from 100, RunFor(50) with the next timer due at 200 ends at 150. A
  // clock already past the end stays there.
  now_ = std::max(now_, end);
}

void EngineFakePlatform::At(double ms, std::function<void()> fn) {
  events_.push_back(Event{ms, nextEventOrder_++, std::move(fn)});
}

std::uint32_t EngineFakePlatform::TickCount() const {
  // The sum wraps like a 32-bit tick counter: a start of 0xFFFFFFFF reads 0 after one millisecond.
  return startTick_ + static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(now_)));
}

platform::LocalTime EngineFakePlatform::LocalNow() const {
  platform::LocalTime t = startTime_;
  // From 23:59:59, 2000 ms make 86401 seconds: the day goes up by one and the time is 00:00:01.
  long long seconds = t.hour * 3600LL + t.minute * 60LL + t.second +
                      static_cast<long long>(std::floor(now_ / 1000.0));
  t.day += static_cast<int>(seconds / 86400);
  seconds %= 86400;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds % 3600 / 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

}  // namespace sx::testing
