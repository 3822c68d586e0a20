/*
 * Moves a fixed set of stars one step per frame, drawing on a layer that must keep its pixels
 * between frames. A star is a direction and a growing depth, which ScreenPoint projects outwards
 * from the centre. Step depends on the earlier dots still being there, because it blacks out an
 * older one each time. ResetAll has to run before the first Step, or the stars start at the centre
 * without a direction.
 */
#include "about/star_field.h"

#include <algorithm>
#include <cstdlib>

#include "about/nearest.h"

namespace sx::about {
namespace {

constexpr double kDirectionSpan = 100.0;  // x and y: -50..50
constexpr double kDirectionOffset = 50.0;
constexpr double kDepthSpan = 100.0;  // z: 200..300
constexpr double kDepthOffset = 200.0;
constexpr double kPerspective = 200.0;
constexpr double kSpeedBase = 5.0;
constexpr double kSpeedSpread = 500.0;  // |x * y| / 500 slows the stars near the diagonals
constexpr double kSpeedDepth = 32.0;
constexpr double kGreyDepth = 150.0;
constexpr int kGreyOffset = 5;
constexpr int kGreyMost = 100;
constexpr int kGreyBase = 150;

// Writes one pixel of the layer; a point outside the layer is skipped.
void PlotStar(Surface& layer, Point p, Color c) {
  if (p.x < 0 || p.y < 0 || p.x >= layer.Width() || p.y >= layer.Height()) return;
  layer.MutablePixels()[static_cast<std::size_t>(p.y) * layer.Width() + p.x] = c;
}

bool BeyondReach(Point p) {
  return p.x < 0 || p.x > kStarReachRight || p.y < 0 || p.y > kStarReachBottom;
}

}  // namespace

// z = 200 gives 6.33, so 6 and level 156; z = 20000 gives 138, capped to 100, so level 250.
Color StarColor(std::int32_t z) {
  int g = std::min(Nearest(z / kGreyDepth + kGreyOffset), kGreyMost);
  int level = g + kGreyBase;
  return Rgb(level, level, level);
}

StarField::StarField(RandomSource random) : random_(std::move(random)) {}

void StarField::ResetAll() {
  for (int i = 0; i < kStarCount; ++i)
    ResetStar(i);
}

void StarField::ResetStar(int index) {
  Star& s = At(index);
  s.x = Nearest(random_() * kDirectionSpan - kDirectionOffset);
  s.y = Nearest(random_() * kDirectionSpan - kDirectionOffset);
  s.z = Nearest(random_() * kDepthSpan + kDepthOffset);
  s.speed = 1;
}

Point StarField::ScreenPoint(const Star& star, std::int32_t depth) {
  return {kStarCentreX + Nearest(static_cast<double>(depth) * star.x / kPerspective),
          kStarCentreY + Nearest(static_cast<double>(depth) * star.y / kPerspective)};
}

void StarField::Step(Surface& layer) {
  for (int i = 0; i < kStarCount; ++i) {
    Star& s = At(i);
    // Dots are drawn at z + speed, so this depth is where the frame before last drew; the newer
    // dot stays.
    Point old = ScreenPoint(s, s.z);
    PlotStar(layer, old, Rgb(0, 0, 0));
    s.z += s.speed;
    if (s.z > kStarFarthestDepth) ResetStar(i);
    double spread = std::abs(static_cast<double>(s.x) * s.y) / kSpeedSpread;
    s.speed = Nearest((kSpeedBase - spread) * (s.z / kSpeedDepth));
    // At x = y = 50 the spread is 5 and the speed comes out as 0, which would stop the star.
    if (s.speed == 0) s.speed = 1;
    if (BeyondReach(old)) ResetStar(i);
    PlotStar(layer, ScreenPoint(s, s.z + s.speed), StarColor(s.z));
  }
}

}  // namespace sx::about
