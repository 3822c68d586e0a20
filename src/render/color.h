#pragma once
// Colours as the program uses them: 24-bit RGB held as 0x00RRGGBB.
#include <cstdint>

namespace sx {

using Color = std::uint32_t;

constexpr Color Rgb(int r, int g, int b) {
  return (static_cast<Color>(r & 0xFF) << 16) | (static_cast<Color>(g & 0xFF) << 8) |
         static_cast<Color>(b & 0xFF);
}
constexpr int RedOf(Color c) {
  return (c >> 16) & 0xFF;
}
constexpr int GreenOf(Color c) {
  return (c >> 8) & 0xFF;
}
constexpr int BlueOf(Color c) {
  return c & 0xFF;
}

// Colour values stored with forms are written &H00BBGGRR&; this is the one place they are
// turned into RGB.
constexpr Color FromBgrValue(std::uint32_t bgr) {
  return Rgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// What a pixel read outside a surface answers (the window system's invalid colour).
constexpr Color kInvalidColor = 0xFFFFFFFFu;

}  // namespace sx
