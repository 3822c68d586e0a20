#pragma once
// `sectorix scan|save|load|format|files …`: the engine's procedures run with no window, all
// over one engine session on the terminal's host and its drive (`files` on an image file reads the
// file and its map file instead). The progress line and the summary go to `out`, questions with
// their answers and refusals to `err`.
#include <cstdio>
#include <string>

#include "app/batch_options.h"

namespace sx::batch {

// Exit statuses: 0 every sector of the range read (or written) good, 2 the drive or a file
// cannot be used or a question was refused, 4 sectors of the range stay unreadable or could not
// be written (for `files`: something that holds data is hit), 128 + the signal's number when
// SIGINT, SIGTERM or SIGHUP ended the run.
constexpr int kExitUsage = 1;  // the command line cannot be parsed
constexpr int kExitCannotUse = 2;
constexpr int kExitIncomplete = 4;
constexpr int kExitSignalBase = 128;

int RunEngineCommand(const BatchOptions& options, std::FILE* out, std::FILE* err);

// The report of a command line that could not be parsed (exit 1): `operation` refused with the
// parser's `reason`, written to `path` ("-": `out`). False, said on `err`, when it cannot be.
bool WriteUsageReport(const std::string& path, const std::string& operation,
                      const std::string& reason, std::FILE* out, std::FILE* err);

}  // namespace sx::batch
