#pragma once
// Seven-segment digits drawn box by box: 5 × 9 pixels a digit, 6 pixels apart. Every segment is
// drawn lit or unlit, so a digit replaces whatever digit stood there before.
#include "render/surface.h"

namespace sx::render {

constexpr Color kSegmentLitColor = 0x54FAA4;
constexpr Color kSegmentUnlitColor = 0x0B2322;
constexpr int kSegmentDigitWidth = 5;
constexpr int kSegmentDigitHeight = 9;
constexpr int kSegmentDigitPitch = 6;

// One digit with its top-left at (x, y); a value outside 0..9 draws all seven segments unlit.
void DrawSegmentDigit(Surface& target, int x, int y, int digit);
// A number, zero-padded to `digits` digits (more digits are all drawn); the sign is dropped.
void DrawSegmentNumber(Surface& target, int x, int y, long long value, int digits);
// True when the segment (1..7 in drawing order) is lit for the digit.
bool SegmentLit(int segment, int digit);

}  // namespace sx::render
