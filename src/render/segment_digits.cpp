/*
 * Draws decimal numbers as seven-segment digits from a table of boxes and lit masks.
 * DrawSegmentNumber turns the value into text and steps through its characters, DrawSegmentDigit
 * paints the seven boxes of one digit, and SegmentLit picks the colour of each from the table.
 */
#include "render/segment_digits.h"

#include <array>
#include <string>

namespace sx::render {
namespace {

struct Segment {
  int x1, y1, x2, y2;     // box relative to the digit's top-left, both corners included
  std::uint16_t litMask;  // bit d set: lit for digit d
};

// Sets one bit per listed digit: {0, 2, 6, 8} gives 1 + 4 + 64 + 256 = 325.
constexpr std::uint16_t Digits(std::initializer_list<int> ds) {
  std::uint16_t m = 0;
  for (int d : ds)
    m = static_cast<std::uint16_t>(m | (1u << d));
  return m;
}

// In drawing order: lower right, bottom, lower left, middle, upper right, top, upper left.
constexpr std::array<Segment, 7> kSegments = {{
    {4, 5, 4, 7, Digits({0, 1, 3, 4, 5, 6, 7, 8, 9})},
    {1, 8, 3, 8, Digits({0, 2, 3, 5, 6, 8})},
    {0, 5, 0, 7, Digits({0, 2, 6, 8})},
    {1, 4, 3, 4, Digits({2, 3, 4, 5, 6, 8, 9})},
    {4, 1, 4, 3, Digits({0, 1, 2, 3, 4, 7, 8, 9})},
    {1, 0, 3, 0, Digits({0, 2, 3, 5, 7, 8, 9})},
    {0, 1, 0, 3, Digits({0, 4, 5, 6, 8, 9})},
}};

}  // namespace

bool SegmentLit(int segment, int digit) {
  // The test comes before the table access and the shift, since a negative shift count is
  // undefined.
  if (segment < 1 || segment > 7 || digit < 0 || digit > 9) return false;
  return (kSegments[static_cast<std::size_t>(segment - 1)].litMask >> digit) & 1u;
}

void DrawSegmentDigit(Surface& target, int x, int y, int digit) {
  for (int i = 0; i < 7; ++i) {
    const Segment& s = kSegments[static_cast<std::size_t>(i)];
    Color c = SegmentLit(i + 1, digit) ? kSegmentLitColor : kSegmentUnlitColor;
    target.FilledBox(x + s.x1, y + s.y1, x + s.x2, y + s.y2, c);
  }
}

void DrawSegmentNumber(Surface& target, int x, int y, long long value, int digits) {
  // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude does
  // not fit the signed type. With 4 digits, -42 is drawn as 0042.
  unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  std::string text = std::to_string(magnitude);
  if (static_cast<int>(text.size()) < digits)
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  for (char ch : text) {
    DrawSegmentDigit(target, x, y, ch - '0');
    x += kSegmentDigitPitch;
  }
}

}  // namespace sx::render
