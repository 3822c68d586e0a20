/*
 * Holds timers by id and runs a tick only when the test asks for it through FireTimer, so nothing
 * happens on its own.
 */
#include "support/controls_fake_platform.h"

namespace sx::testing {

void ControlsFakePlatform::StartTimer(int id, int intervalMs, platform::TimerCallback onTick) {
  // Starting an id that already runs replaces its interval and callback.
  timers_[id] = Timer{intervalMs, std::move(onTick)};
}

void ControlsFakePlatform::Yield() {
  ++yields_;
  if (onYield_) onYield_();
}

Point ControlsFakePlatform::ClientToScreen(const platform::Window& window, Point client) const {
  // With the window at (100, 50), client point (8, 4) becomes (108, 54).
  const Point origin = window.Position();
  return {origin.x + client.x, origin.y + client.y};
}

bool ControlsFakePlatform::FireTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  // Copy: the tick may stop (erase) its own timer.
  platform::TimerCallback tick = it->second.onTick;
  tick();
  return true;
}

std::optional<int> ControlsFakePlatform::TimerInterval(int id) const {
  auto it = timers_.find(id);
  if (it == timers_.end()) return std::nullopt;
  return it->second.intervalMs;
}

}  // namespace sx::testing
