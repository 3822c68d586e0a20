#pragma once
// Progress of a walk: the start-of-operation step, the position read-out and the four clocks
// (FINISH TIME, TIME LEFT, TIME ELAPSED, TOTAL TIME) with their estimate.
#include <cstdint>

#include "engine/display.h"

namespace sx::engine {

struct Session;

// A slow first sector (retries) must not project an absurd finish: at most 30 s per sector.
constexpr double kMaxMsPerSector = 30000.0;

// Rounds to the nearest whole number, halves to the even neighbour.
long long RoundHalfEven(double value);

// The estimate from the walk's progress: the remaining sectors go at the average pace so far.
// Tick differences are taken modulo 2^32. The time left is never negative, also when the walk
// has run past the range's end (the END cursor moved back during the walk).
Clocks ComputeClocks(std::uint32_t startTick, std::uint32_t now, int startSector, int currentSector,
                     int endSector, long long timeOfDaySeconds);

// The start-of-operation step of every walk (SCAN, both FORMATs, SAVE, LOAD): clears the
// flags and test states, takes the range from the slider, clears the chart, opens the device,
// yields once, takes the start tick and shows the clocks.
void BeginOperation(Session& session);
// The position read-out for the transfer about to be done.
void ShowPosition(Session& session, disk::DiskPosition at);
// The four clocks for the current progress.
void ShowTimes(Session& session);

}  // namespace sx::engine
