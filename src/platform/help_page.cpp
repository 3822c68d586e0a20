/*
 * Looks for the HTML help page in a fixed order and keeps the first file that exists, together
 * with the paths tried on the way. The one-argument FindHelpPage supplies the page recorded at
 * build time, if any; HelpPageMissingText turns the tried paths into a message for when nothing
 * was found.
 */
#include "platform/help_page.h"

#include <filesystem>
#include <system_error>

namespace sx::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHelpInTree = "docs/help/index.html";
constexpr const char* kHelpInstalled[] = {"share/doc/sectorix/help/index.html",
                                          "share/sectorix/help/index.html"};
// A build directory sits at most this many levels below the source tree (build/debug/...).
constexpr int kBuildTreeDepth = 3;

#ifdef SECTORIX_HELP_PAGE
constexpr const char* kRecordedPage = SECTORIX_HELP_PAGE;
#else
constexpr const char* kRecordedPage = "";
#endif

// The error_code form does not throw, so a path that cannot be examined simply counts as no file.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

HelpPageSearch FindHelpPage(const std::string& programDir, const std::string& recordedPage) {
  HelpPageSearch search;
  auto tryPage = [&search](const fs::path& page) {
    if (search.found) return;
    search.tried.push_back(page.lexically_normal().string());
    if (IsFile(page)) search.found = search.tried.back();
  };
  std::error_code ec;
  fs::path dir = fs::weakly_canonical(fs::path(programDir), ec);
  if (ec) dir = programDir;
  tryPage(dir / kHelpInTree);
  // These lie beside bin/: a program in /opt/app/bin looks under /opt/app/share.
  for (const char* installed : kHelpInstalled)
    tryPage(dir.parent_path() / installed);
  if (!recordedPage.empty()) tryPage(recordedPage);
  fs::path up = dir;
  // The last test stops the climb at the root, whose parent is itself.
  for (int level = 0; level < kBuildTreeDepth && up.has_parent_path() && up != up.parent_path();
       ++level) {
    up = up.parent_path();
    tryPage(up / kHelpInTree);
  }
  return search;
}

HelpPageSearch FindHelpPage(const std::string& programDir) {
  return FindHelpPage(programDir, kRecordedPage);
}

std::string HelpPageMissingText(const HelpPageSearch& search) {
  std::string text = "The help page was not found. Looked for:";
  for (const std::string& path : search.tried)
    text += "\n" + path;
  return text;
}

}  // namespace sx::platform
