/*
 * Builds padded text and clock times; FormatHms gets each of its fields from ZeroPad, and widths
 * are minimums, so longer text is never cut.
 */
#include "render/text_format.h"

namespace sx::render {

std::string ZeroPad(long long n, int width) {
  std::string text = std::to_string(n);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::string ZeroPad3(long long n) {
  return ZeroPad(n, 3);
}

std::string PadRight(int width, std::string_view text) {
  std::string out(text);
  // Width is counted in bytes, not displayed characters.
  if (static_cast<int>(out.size()) < width)
    out.append(static_cast<std::size_t>(width) - out.size(), ' ');
  return out;
}

std::string FormatHms(long long seconds) {
  // Divisions truncate towards zero, so a negative count keeps its sign in each non-zero field.
  long long hours = seconds / 3600;
  // Each field takes what the larger ones leave: 3725 gives 1, 2 and 5, so "01:02:05", and -65
  // gives "00:-1:-5".
  long long minutes = (seconds - 3600 * hours) / 60;
  long long rest = seconds - 3600 * hours - 60 * minutes;
  return ZeroPad(hours, 2) + ":" + ZeroPad(minutes, 2) + ":" + ZeroPad(rest, 2);
}

int SecondsOfDay(const platform::LocalTime& now) {
  return now.hour * 3600 + now.minute * 60 + now.second;
}

}  // namespace sx::render
