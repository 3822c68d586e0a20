/*
 * Charged device time moves the clock and a separate total together; ticks are whole clock
 * milliseconds, wrapping at 32 bits.
 */
#include "support/fake_platform.h"

#include <cmath>

namespace sx::testing {

std::uint32_t FakePlatform::TickCount() const {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(clockMs_)));
}

void FakePlatform::SpendDeviceTime(double ms) {
  deviceMs_ += ms;
  clockMs_ += ms;
}

void FakePlatform::NoteRealDeviceRequest() {
  ++realRequests_;
  clockMs_ += 1.0;
}

}  // namespace sx::testing
