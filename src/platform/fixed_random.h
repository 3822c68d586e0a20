#pragma once
// The uniform generator both platforms use: a 24-bit linear congruential sequence from a
// fixed seed, so every start draws the same numbers.
#include <cstdint>

namespace sx::platform {

class FixedRandom {
 public:
  double Next() {
    state_ = (state_ * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<double>(state_) / 16777216.0;
  }

 private:
  std::uint32_t state_ = 0x50000u;
};

}  // namespace sx::platform
