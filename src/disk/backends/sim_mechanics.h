#pragma once
// The simulated drive's time model: 300 rpm (200 ms a revolution, the sectors of a side evenly
// around it), 3 ms per track step plus 15 ms settle, head switch free, the rotational position
// kept between requests.
#include <cstdint>

namespace sx::disk {

constexpr double kRevolutionMs = 200.0;
constexpr double kStepMs = 3.0;
constexpr double kSettleMs = 15.0;
constexpr double kGiveUpMs = 2 * kRevolutionMs;  // a failing sector: the controller's give-up time
constexpr double kRefusedMs = kRevolutionMs;     // a request that reaches no sector

class SimMechanics {
 public:
  explicit SimMechanics(int sectorsPerSide) : sectorMs_(kRevolutionMs / sectorsPerSide) {}
  // Another disk's sectors under the same head: the sectors a side change, the head stays.
  void SetSectorsPerSide(int sectorsPerSide) { sectorMs_ = kRevolutionMs / sectorsPerSide; }

  // Time passes with the head idle (the disk keeps turning).
  void Idle(double ms);
  // Moves the head to `track`; returns the step and settle time (0 when already there).
  double Seek(int track);
  // Waits until sector `sector` (1..sectorsPerSide) comes under the head; returns the wait.
  double WaitForSector(int sector);
  // Waits for the index hole (the start of sector 1); returns the wait.
  double WaitForIndex() { return WaitForSector(1); }
  // Passes `sectors` sectors under the head; returns their time.
  double Pass(double sectors);
  // Time spent without moving the head (a refused request, a give-up).
  double Spin(double ms);

  int Track() const { return track_; }
  double Angle() const { return angleMs_; }  // 0 = index, in ms of a revolution

 private:
  double sectorMs_;  // one sector's time under the head
  int track_ = 0;
  double angleMs_ = 0.0;
};

}  // namespace sx::disk
