#pragma once
// The About box's star field: 31 stars flying from the centre towards the viewer, drawn onto a
// persistent star layer as their two latest dots.
#include <array>
#include <cstdint>
#include <functional>

#include "render/color.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::about {

// Uniform random numbers in [0, 1).
using RandomSource = std::function<double()>;

struct Star {
  std::int32_t x = 0;      // direction, -50..50
  std::int32_t y = 0;      // direction, -50..50
  std::int32_t z = 0;      // depth, growing
  std::int32_t speed = 1;  // depth step of the next frame, at least 1
};

constexpr int kStarCount = 31;
// The star layer.
constexpr int kStarLayerWidth = 328;
constexpr int kStarLayerHeight = 182;
// Screen point of every star's direction at depth 0.
constexpr int kStarCentreX = 164;
constexpr int kStarCentreY = 95;
// A star whose old dot lies beyond these (inclusive) bounds is started again.
constexpr int kStarReachRight = 328;
constexpr int kStarReachBottom = 190;
// Deeper than this a star is started again.
constexpr int kStarFarthestDepth = 20000;

// Grey of a star at depth `z`: 156 (far) to 250 (near).
Color StarColor(std::int32_t z);

class StarField {
 public:
  explicit StarField(RandomSource random);

  // Starts every star afresh (in star order).
  void ResetAll();
  // New direction and depth from three random numbers (x, y, z in that order); speed 1.
  void ResetStar(int index);
  // One frame: every star's old dot blacked out, the star moved, its new dot drawn.
  void Step(Surface& layer);

  // Screen point of `star` at depth `depth`.
  static Point ScreenPoint(const Star& star, std::int32_t depth);

  const Star& At(int index) const { return stars_[static_cast<std::size_t>(index)]; }
  Star& At(int index) { return stars_[static_cast<std::size_t>(index)]; }

 private:
  RandomSource random_;
  std::array<Star, kStarCount> stars_{};
};

}  // namespace sx::about
