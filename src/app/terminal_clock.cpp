#include "app/terminal_clock.h"

#include <thread>

#include "platform/drive_speed.h"

namespace sx::batch {

std::uint32_t TerminalClock::TickCount() const {
  return static_cast<std::uint32_t>(static_cast<long long>(ElapsedMs()));
}

double TerminalClock::ElapsedMs() const {
  return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

void TerminalClock::SpendDeviceTime(double ms) {
  if (ms <= 0) return;
  driveTimeMs_ += ms;
  if (const double wait = platform::RealWaitMs(ms, speed_); wait > 0)
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
}

void TerminalClock::NoteRealDeviceRequest() {
  realDevice_ = true;
}

}  // namespace sx::batch
