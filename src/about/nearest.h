#pragma once
// Rounding as the About box's arithmetic does it: to the nearest whole number, halves to the
// even neighbour (independent of the floating-point rounding mode in force).
#include <cmath>

namespace sx::about {

inline int Nearest(double value) {
  double down = std::floor(value);
  double rest = value - down;
  int whole = static_cast<int>(down);
  if (rest > 0.5) return whole + 1;
  if (rest < 0.5) return whole;
  return (whole % 2 == 0) ? whole : whole + 1;
}

}  // namespace sx::about
