#include "disk/backends/sim_mechanics.h"

#include <cmath>
#include <cstdlib>

namespace sx::disk {

namespace {
// Rotational positions closer than this are the same position (sums of sector times differ
// in their last bits).
constexpr double kSamePositionMs = 1e-6;
}  // namespace

void SimMechanics::Idle(double ms) {
  if (ms <= 0) return;
  angleMs_ = std::fmod(angleMs_ + ms, kRevolutionMs);
  if (kRevolutionMs - angleMs_ < kSamePositionMs) angleMs_ = 0.0;
}

double SimMechanics::Seek(int track) {
  if (track == track_) return 0.0;
  const double ms = std::abs(track - track_) * kStepMs + kSettleMs;
  track_ = track;
  Idle(ms);
  return ms;
}

double SimMechanics::WaitForSector(int sector) {
  const double start = (sector - 1) * sectorMs_;
  double wait = std::fmod(start - angleMs_ + kRevolutionMs, kRevolutionMs);
  if (wait < kSamePositionMs || kRevolutionMs - wait < kSamePositionMs) wait = 0.0;
  Idle(wait);
  return wait;
}

double SimMechanics::Pass(double sectors) {
  const double ms = sectors * sectorMs_;
  Idle(ms);
  return ms;
}

double SimMechanics::Spin(double ms) {
  Idle(ms);
  return ms;
}

}  // namespace sx::disk
