#pragma once
// The analog CURRENT TIME clock: hour hand, minute hand and second mark.
#include "render/surface.h"

namespace sx::render {

constexpr Color kClockHandColor = 0x54FAA4;
constexpr Color kClockEraseColor = 0x0B2322;

// The end points of the three hands for a time of day in seconds, centre (cx, cy), size r.
struct ClockHands {
  Point hourEnd;
  Point minuteEnd;
  Point secondFrom;
  Point secondTo;
};
ClockHands ComputeClockHands(int seconds, int cx, int cy, int r);
// Draws the hands in #54FAA4, or erases them by drawing them again in #0B2322.
void DrawClockHands(Surface& target, int seconds, bool draw, int cx, int cy, int r);

}  // namespace sx::render
