#pragma once
// Parsing of the command line into Options, with the usage and version texts.
#include <string>
#include <variant>
#include <vector>

#include "app/options.h"

namespace sx {

// --scale's largest factor.
inline constexpr int kMaxScale = 8;

struct CommandLineError {
  std::string message;  // names what is wrong
};

std::variant<Options, CommandLineError> ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();
std::string VersionText();

}  // namespace sx
