#pragma once
// Parsing of the terminal commands (`sectorix scan|save|load|format|files …`) with CLI11.
#include <string>
#include <variant>
#include <vector>

#include "app/batch_options.h"
#include "app/command_line.h"

namespace sx::batch {

// `--help` of a command (or of the commands as a whole): the text to print, exit 0.
struct HelpRequested {
  std::string text;
};

// True when the first argument names one of the terminal commands.
bool IsBatchVerb(const std::string& firstArgument);

// `args` without the program name, starting with the verb.
std::variant<BatchOptions, HelpRequested, CommandLineError> ParseBatchCommandLine(
    const std::vector<std::string>& args);

// The lines of `sectorix --help` that list the commands.
std::string BatchUsageSummary();

}  // namespace sx::batch
