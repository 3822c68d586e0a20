#pragma once
// The clock the disk layer needs and nothing more: the tick count that stamps trace lines and
// paces the simulated drive, and the two ways a device request takes time (a modelled drive
// spends its modelled time, a real device is counted as one flat request). The platform
// provides it; tests may provide their own.
#include <cstdint>

namespace sx::disk {

class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  // Millisecond tick counter (wraps at 2^32).
  virtual std::uint32_t TickCount() const = 0;
  // Time a device request took on a drive that is modelled, not real: the headless clock
  // advances by it, the window waits it out (scaled by the drive's speed factor).
  virtual void SpendDeviceTime(double ms) = 0;
  // A request to a real device ended (it took real time already): the headless clock counts a
  // flat 1 ms for it so walks take virtual time on every backend; the window does nothing.
  virtual void NoteRealDeviceRequest() = 0;
};

}  // namespace sx::disk
