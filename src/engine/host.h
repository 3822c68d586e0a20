#pragma once
// What the engine asks of the program around it and nothing more: the yield to the event loop,
// timers, the time of day, the question boxes, and through disk::DeviceClock the tick count and
// the device time. The window's platform provides it; the terminal commands and the tests
// provide their own.
#include <cstdint>
#include <functional>
#include <string>

#include "disk/device_clock.h"

namespace sx::engine {

enum class MessageIcon { None, Warning, Information, Question };
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNo, YesNoCancel, RetryCancel };
enum class MessageResult { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct LocalTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

using TimerCallback = std::function<void()>;

class Host : public disk::DeviceClock {
 public:
  ~Host() override = default;

  // Runs the pending events once, to completion, on this thread; then returns.
  virtual void Yield() = 0;
  // Periodic timer; starting an id that runs restarts it with the new interval.
  virtual void StartTimer(int id, int intervalMs, TimerCallback onTick) = 0;
  virtual void StopTimer(int id) = 0;
  virtual LocalTime LocalNow() const = 0;
  // A modal box with the given buttons; returns the one chosen.
  virtual MessageResult MessageBox(const std::string& text, const std::string& title,
                                   MessageIcon icon, MessageButtons buttons) = 0;
};

}  // namespace sx::engine
