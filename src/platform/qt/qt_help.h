#pragma once
// Where the HTML help page is: installed next to the program, or in the source tree's docs/
// when the program runs from its build tree.
#include <optional>
#include <string>

namespace sx::platform::qt {

// The first existing candidate for the directory of the running program, or nullopt.
std::optional<std::string> FindHelpPage(const std::string& programDir);

}  // namespace sx::platform::qt
