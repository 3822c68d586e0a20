#pragma once
// Progress of a walk: the start-of-operation step, the position read-out and the four clocks
// (FINISH TIME, TIME LEFT, TIME ELAPSED, TOTAL TIME) with their estimate.
#include <cstdint>

namespace sx {
class Program;
}

namespace sx::engine {

// Position read-out ("CURRENT DISK TEST POSITION"), panel coordinates.
constexpr int kTrackReadoutX = 550, kTrackReadoutY = 37;
constexpr int kHeadReadoutX = 538, kHeadReadoutY = 49;
constexpr int kSectorReadoutX = 550, kSectorReadoutY = 49;
constexpr int kNumberReadoutX = 538, kNumberReadoutY = 61;
// Clocks, panel coordinates.
constexpr int kFinishTimeX = 337, kFinishTimeY = 43;
constexpr int kTimeLeftX = 431, kTimeLeftY = 43;
constexpr int kTimeElapsedX = 337, kTimeElapsedY = 74;
constexpr int kTotalTimeX = 431, kTotalTimeY = 74;

// A slow first sector (retries) must not project an absurd finish: at most 30 s per sector.
constexpr double kMaxMsPerSector = 30000.0;

// The four clocks in whole seconds.
struct Clocks {
  long long finishTime = 0;  // time of day, seconds since midnight (may pass 24 hours)
  long long timeLeft = 0;
  long long timeElapsed = 0;
  long long totalTime = 0;
};

// Rounds to the nearest whole number, halves to the even neighbour.
long long RoundHalfEven(double value);

// The estimate from the walk's progress: the remaining sectors go at the average pace so far.
// Tick differences are taken modulo 2^32. The time left is never negative, also when the walk
// has run past the range's end (the END cursor moved back during the walk).
Clocks ComputeClocks(std::uint32_t startTick, std::uint32_t now, int startSector, int currentSector,
                     int endSector, long long timeOfDaySeconds);

// True in the views that show the control panel (CENTRAL VIEW and FULL VIEW): the read-outs are
// drawn only there.
bool PanelShown(const Program& program);

// The start-of-operation step of every walk (SCAN, both FORMATs, SAVE, LOAD): clears the
// flags and test states, takes the range from the slider, clears the chart, opens the device,
// yields once, takes the start tick and shows the clocks.
void BeginOperation(Program& program);
// The position read-out for the transfer about to be done.
void ShowPosition(Program& program, int track, int head, int sector);
// The four clocks for the current progress.
void ShowTimes(Program& program);

}  // namespace sx::engine
