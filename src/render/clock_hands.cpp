/*
 * Turns a time of day into end points for two hands and a second mark, then draws them as lines.
 * Drawing and erasing share the same computation and differ only in colour, so an erase covers the
 * old lines only when it gets the same time, centre and size as the draw.
 */
#include "render/clock_hands.h"

#include <cmath>

namespace sx::render {
namespace {

// The angle factors as the clock has always used them (0.10471955, not pi/30).
constexpr float kHourFactor = 0.52359877f;
constexpr float kMinuteFactor = 0.10471955f;
// Half a degree per minute, which moves the hour hand on between two hours.
constexpr float kHourMinuteFactor = 0.008726646f;
constexpr float kQuarterTurn = 1.570796327f;
constexpr double kHourLength = 0.6;
constexpr double kSecondMarkStart = 0.65;

// Nearest whole number, halves to the even neighbour.
int Nearest(double v) {
  return static_cast<int>(std::nearbyint(v));
}

// With y growing downward, a rising angle turns clockwise.
Point Along(int cx, int cy, double length, float angle) {
  return {cx + Nearest(length * std::cos(static_cast<double>(angle))),
          cy + Nearest(length * std::sin(static_cast<double>(angle)))};
}

}  // namespace

ClockHands ComputeClockHands(int seconds, int cx, int cy, int r) {
  const int h = seconds / 3600;
  const int m = (seconds % 3600) / 60;
  const int s = (seconds % 3600) % 60;
  // Angle 0 points right, so a quarter turn is taken off to start at twelve. At 3:15 this gives 3
  // * 0.5236 - 1.5708 + 15 * 0.0087 = 0.13, a little below the horizontal. Hours past 12 need no
  // reduction, since they only add whole turns.
  const float aH = (static_cast<float>(h) * kHourFactor - kQuarterTurn) +
                   static_cast<float>(m) * kHourMinuteFactor;
  const float aM = static_cast<float>(m) * kMinuteFactor - kQuarterTurn;
  const float aS = static_cast<float>(s) * kMinuteFactor - kQuarterTurn;
  ClockHands hands;
  hands.hourEnd = Along(cx, cy, kHourLength * r, aH);
  hands.minuteEnd = Along(cx, cy, r, aM);
  hands.secondFrom = Along(cx, cy, kSecondMarkStart * r, aS);
  hands.secondTo = Along(cx, cy, r, aS);
  return hands;
}

void DrawClockHands(Surface& target, int seconds, bool draw, int cx, int cy, int r) {
  const ClockHands hands = ComputeClockHands(seconds, cx, cy, r);
  // The surface keeps this drawing colour afterwards.
  target.SetDrawColor(draw ? kClockHandColor : kClockEraseColor);
  target.Line(cx, cy, hands.hourEnd.x, hands.hourEnd.y);
  target.Line(cx, cy, hands.minuteEnd.x, hands.minuteEnd.y);
  target.Line(hands.secondFrom.x, hands.secondFrom.y, hands.secondTo.x, hands.secondTo.y);
}

}  // namespace sx::render
