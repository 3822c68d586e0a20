/*
 * Draws frames as one-pixel lines in four fixed shades, and passes triangles on to the surface's
 * polygon call. DrawBevel turns the rectangle into inclusive edges and lays the lines through Row
 * and Column, which drop reversed spans. Light top and left edges make a frame look raised, dark
 * ones sunken. Where lines meet, their end points or their order decide which shade a corner gets,
 * so the spans of one look have to be changed together.
 */
#include "render/bevel.h"

#include <array>

namespace sx::render {
namespace {

// Both ends are included, so x1 == x2 still draws one pixel; a reversed span, as the inner lines
// of a very small frame give, draws nothing.
void Row(Surface& s, int y, int x1, int x2, Color c) {
  if (x2 >= x1) s.FilledBox(x1, y, x2, y, c);
}
void Column(Surface& s, int x, int y1, int y2, Color c) {
  if (y2 >= y1) s.FilledBox(x, y1, x, y2, c);
}

}  // namespace

void DrawBevel(Surface& target, Bevel look, int x, int y, int width, int height) {
  // The far edges are the last pixels inside the frame: x 10 with width 20 gives r = 29.
  const int r = x + width - 1;
  const int b = y + height - 1;
  switch (look) {
    case Bevel::kDeepSunken:
      // The top line stops at r - 1 because the top right corner belongs to the light right edge.
      Row(target, y, x, r - 1, kBevelShade0);
      Column(target, x, y, b - 1, kBevelShade0);
      Row(target, y + 1, x + 1, r - 1, kBevelShade1);
      Column(target, x + 1, y + 1, b - 1, kBevelShade1);
      // The left line ends at b - 1 and the bottom line starts at x + 1, so this corner is left to
      // a pixel of its own in a middle shade.
      target.SetPixel(x, b, kBevelShade1);
      // Starting at y + 2 leaves pixel (r - 1, y + 1) to the inner top line; in the raised look
      // below, that line ends at r - 2 and the right line takes the pixel instead.
      Column(target, r - 1, y + 2, b - 1, kBevelShade2);
      Row(target, b - 1, x + 2, r - 1, kBevelShade2);
      Row(target, b, x + 1, r, kBevelShade3);
      Column(target, r, y, b, kBevelShade3);
      break;
    case Bevel::kDeepRaised:
      Row(target, y, x, r - 1, kBevelShade3);
      Column(target, x, y, b - 1, kBevelShade3);
      Row(target, y + 1, x + 1, r - 2, kBevelShade2);
      Column(target, x + 1, y + 1, b - 2, kBevelShade2);
      Column(target, r - 1, y + 1, b - 1, kBevelShade1);
      Row(target, b - 1, x + 1, r - 1, kBevelShade1);
      target.SetPixel(x, b, kBevelShade1);
      Row(target, b, x + 1, r, kBevelShade0);
      Column(target, r, y, b, kBevelShade0);
      break;
    case Bevel::kThinSunken:
      Row(target, y, x, r, kBevelShade0);
      Column(target, x, y, b - 1, kBevelShade0);
      Row(target, b, x, r, kBevelShade3);
      Column(target, r, y + 1, b, kBevelShade3);
      break;
    case Bevel::kThinRaised:
      Row(target, y, x, r, kBevelShade3);
      Column(target, x, y, b - 1, kBevelShade3);
      Row(target, b, x, r, kBevelShade0);
      Column(target, r, y + 1, b, kBevelShade0);
      break;
    default:
      break;
  }
}

void FillTriangle(Surface& target, Color color, Point p1, Point p2, Point p3) {
  const std::array<Point, 3> corners = {p1, p2, p3};
  target.Polygon(corners, color);
}

}  // namespace sx::render
