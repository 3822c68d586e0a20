#pragma once
// Frames of the skin's pressable items and filled triangles.
#include "render/surface.h"

namespace sx::render {

// The looks of a frame. The numbers are the ones a drawing log prints.
enum class Bevel {
  kDeepSunken = 1,  // selected mode tab
  kDeepRaised = 2,  // other mode tabs
  kThinSunken = 3,  // a held panel button
  kThinRaised = 4,  // a released panel button
};
constexpr int ToNumber(Bevel look) {
  return static_cast<int>(look);
}

constexpr Color kBevelShade0 = 0x444644;  // darkest
constexpr Color kBevelShade1 = 0x949294;
constexpr Color kBevelShade2 = 0xCCCECC;
constexpr Color kBevelShade3 = 0xF4F6F4;  // lightest

// Draws the frame of one look on the rectangle (x, y, width, height); the inside is untouched.
// Any other look draws nothing.
void DrawBevel(Surface& target, Bevel look, int x, int y, int width, int height);
// Outlines the triangle in the surface's drawing colour and fills it with `color`.
void FillTriangle(Surface& target, Color color, Point p1, Point p2, Point p3);

}  // namespace sx::render
