#pragma once
// The clock of the terminal commands: the system's millisecond tick count, real milliseconds
// since the start, and a simulated drive's
// modelled time waited out at its speed (`--speed F`: F times the real drive's speed, 0: no
// waiting). Counts the drive time the report gives, whatever the speed.
#include <chrono>
#include <cstdint>

#include "disk/device_clock.h"

namespace sx::batch {

class TerminalClock final : public disk::DeviceClock {
 public:
  explicit TerminalClock(double speed) : speed_(speed) {}

  std::uint32_t TickCount() const override;
  void SpendDeviceTime(double ms) override;
  void NoteRealDeviceRequest() override;

  // The modelled time of a simulated drive's requests so far; on a real drive, whose requests
  // take real time, the time elapsed.
  double DriveTimeMs() const { return realDevice_ ? ElapsedMs() : driveTimeMs_; }
  double ElapsedMs() const;

 private:
  using Clock = std::chrono::steady_clock;
  double speed_;
  Clock::time_point start_ = Clock::now();
  double driveTimeMs_ = 0;
  bool realDevice_ = false;
};

}  // namespace sx::batch
