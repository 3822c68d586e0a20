#pragma once
// Small text helpers behind the read-outs: zero padding, blank filling, hh:mm:ss, time of day.
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace sx::render {

// Decimal text of n, "0"-padded on the left to 3 characters (a "-" stays after the zeros).
std::string ZeroPad3(long long n);
// Decimal text of n, "0"-padded on the left to `width` characters: -5 at width 4 is "00-5".
std::string ZeroPad(long long n, int width);
// Text with blanks added on the right up to `width` characters; longer texts stay unchanged.
std::string PadRight(int width, std::string_view text);
// hh:mm:ss of a number of seconds; hours are not limited, a negative field keeps its sign.
std::string FormatHms(long long seconds);
// hour × 3600 + minute × 60 + second of one reading of the local time (0..86399).
int SecondsOfDay(const platform::LocalTime& now);

}  // namespace sx::render
