#pragma once
// The slider's scale: N positions over an inner width W. The step is a = W / (N + 1) + 1 and
// the half step b = a / 2 (integer divisions); position p is centred at x = a * p.
namespace sx::controls {

struct DragScale {
  int step = 1;      // a
  int halfStep = 0;  // b
};

constexpr DragScale ScaleFor(int innerWidth, int positions) {
  const int a = innerWidth / (positions + 1) + 1;
  return {a, a / 2};
}

// The position a pointer offset dx from the control's left edge answers for. The division
// truncates towards zero, so position 1 answers for a wider band (b - a + 1 .. a + b - 1).
constexpr int PositionAtOffset(const DragScale& s, int dx) {
  return (dx - s.halfStep) / s.step + 1;
}

}  // namespace sx::controls
