#pragma once
// `--speed F`: a simulated drive runs at F times the real drive's speed. 0 waits for nothing,
// 1 takes the drive's own time, 20 runs twenty times faster, 0.5 twice as slow.
namespace sx::platform {

// The largest factor the command line takes; the smallest is 0.
constexpr double kMaxDriveSpeed = 100.0;

// The real time to wait for a request the drive model says takes `modelledMs`.
constexpr double RealWaitMs(double modelledMs, double speed) {
  return speed > 0 && modelledMs > 0 ? modelledMs / speed : 0.0;
}

}  // namespace sx::platform
