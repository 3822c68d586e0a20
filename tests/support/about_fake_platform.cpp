/*
 * Keeps a list of live windows and runs modal windows on a virtual clock. RunModal lends its own
 * modal_ flag to ModalLoop, which alternates the test's step with the timer due next until
 * EndModal clears the flag, the step returns false or no timer is left. The clock moves only when
 * the loop jumps to a due time.
 */
#include "about_fake_platform.h"

#include <algorithm>

namespace sx::testing {

AboutFakeWindow::AboutFakeWindow(AboutFakePlatform& platform, platform::WindowHandler& handler,
                                 int w, int h)
    : StubWindow(w, h), platform_(platform), handler_(handler) {
  // A bare pointer: the caller of CreateWindow owns the window, and the destructor takes it off
  // the list.
  platform_.windows_.push_back(this);
}

AboutFakeWindow::~AboutFakeWindow() {
  auto& list = platform_.windows_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AboutFakeWindow::RunModal() {
  modal_ = true;
  Show();
  platform_.ModalLoop(*this, modal_);
}

std::unique_ptr<platform::Window> AboutFakePlatform::CreateWindow(platform::WindowHandler& handler,
                                                                  int width, int height) {
  return std::make_unique<AboutFakeWindow>(*this, handler, width, height);
}

void AboutFakePlatform::ModalLoop(AboutFakeWindow& w, const bool& running) {
  while (running) {
    if (modalStep_ && !modalStep_(w)) return;
    // The step may have ended the modal loop; without this check one more timer would still fire.
    if (!running) return;
    // The timer due first; of those due at once, the lowest id.
    const auto& timers = timers_.Entries();
    auto next = std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
      return a.second.due < b.second.due;
    });
    if (next == timers.end()) return;  // nothing can ever happen again
    now_ = std::max(now_, next->second.due);
    timers_.Fire(next->first, now_);
  }
}

}  // namespace sx::testing
