#pragma once
// Where the HTML help page is: next to the program, in the installed data directory beside its
// bin/, in the source tree the build was made from (recorded at build time), or a few levels
// above a build directory inside the tree.
#include <optional>
#include <string>
#include <vector>

namespace sx::platform {

struct HelpPageSearch {
  std::optional<std::string> found;  // the first existing candidate
  std::vector<std::string> tried;    // every candidate looked at, in order
};

// The search from the directory of the running program; `recordedPage` is the page of the
// source tree the program was built from (empty: none).
HelpPageSearch FindHelpPage(const std::string& programDir, const std::string& recordedPage);

// The search for this build: the recorded page is the one of the tree it was built from.
HelpPageSearch FindHelpPage(const std::string& programDir);

// The message shown when the search found nothing: the paths it tried, one a line.
std::string HelpPageMissingText(const HelpPageSearch& search);

}  // namespace sx::platform
