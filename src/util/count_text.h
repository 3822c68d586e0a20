#pragma once
// A count with its noun, as the terminal's messages write it: "1 sector", "0 sectors",
// "2880 sectors".
#include <string>
#include <string_view>

namespace sx::util {

// `count` and `noun`, with an "s" on the noun for every count but one.
std::string Counted(long long count, std::string_view noun);

}  // namespace sx::util
