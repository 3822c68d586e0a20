#pragma once
// Parsing of the terminal commands (`sectorix scan|save|load|format|files …`) with CLI11.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/batch_options.h"
#include "app/command_line.h"

namespace sx::batch {

// --retries' largest value.
inline constexpr int kMaxRetries = 9999;

// `--help` of a command (or of the commands as a whole), or `--version`: the text to print,
// exit 0.
struct HelpRequested {
  std::string text;
};

// True when the first argument names one of the terminal commands.
bool IsBatchVerb(const std::string& firstArgument);

// "unknown command 'WORD'; the commands are …" when the first argument reads as a mistyped
// command: a word (a letter, then letters, digits, '-' or '_') that is no command and names no
// file or device there is. Nothing for anything else, a drive or image path among them, which
// the window opens.
std::optional<std::string> UnknownCommandText(const std::string& firstArgument);

// `args` without the program name, starting with the verb.
std::variant<BatchOptions, HelpRequested, CommandLineError> ParseBatchCommandLine(
    const std::vector<std::string>& args);

// The FILE of the last -j/--json FILE (also --json=FILE, -jFILE) before any "--": where the
// report of a command line that cannot be parsed goes. Nothing when none is given.
std::optional<std::string> ReportPathOf(const std::vector<std::string>& args);

// The lines of `sectorix --help` that list the commands.
std::string BatchUsageSummary();

}  // namespace sx::batch
