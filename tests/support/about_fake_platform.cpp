#include "about_fake_platform.h"

#include <algorithm>

namespace sx::testing {

AboutFakeWindow::AboutFakeWindow(AboutFakePlatform& platform, platform::WindowHandler& handler,
                                 int w, int h)
    : platform_(platform), handler_(handler), canvas_(w, h) {
  platform_.windows_.push_back(this);
}

AboutFakeWindow::~AboutFakeWindow() {
  auto& list = platform_.windows_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AboutFakeWindow::RunModal() {
  modal_ = true;
  visible_ = true;
  platform_.ModalLoop(*this, modal_);
}

std::unique_ptr<platform::Window> AboutFakePlatform::CreateWindow(platform::WindowHandler& handler,
                                                                  int width, int height) {
  return std::make_unique<AboutFakeWindow>(*this, handler, width, height);
}

void AboutFakePlatform::StartTimer(int id, int intervalMs, platform::TimerCallback onTick) {
  timers_[id] = Timer{intervalMs, now_ + static_cast<std::uint64_t>(intervalMs), std::move(onTick)};
}

int AboutFakePlatform::TimerInterval(int id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.intervalMs;
}

void AboutFakePlatform::ModalLoop(AboutFakeWindow& w, const bool& running) {
  while (running) {
    if (modalStep_ && !modalStep_(w)) return;
    if (!running) return;
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
      return a.second.due < b.second.due;
    });
    if (next == timers_.end()) return;  // nothing can ever happen again
    now_ = std::max(now_, next->second.due);
    next->second.due = now_ + static_cast<std::uint64_t>(next->second.intervalMs);
    platform::TimerCallback tick = next->second.onTick;
    tick();
  }
}

}  // namespace sx::testing
