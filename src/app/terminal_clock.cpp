#include "app/terminal_clock.h"

#include <thread>

#include "platform/drive_speed.h"

namespace sx::batch {

std::uint32_t TerminalClock::TickCount() const {
  // The system's millisecond tick count, as the window's: a format's volume serial number is
  // built from it, so that no two formats give the same one.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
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
