#include "platform/qt/qt_help.h"

#include <filesystem>
#include <system_error>

namespace sx::platform::qt {

namespace {

constexpr const char* kHelpInTree = "docs/help/index.html";
constexpr const char* kHelpInstalled[] = {"share/doc/sectorix/help/index.html",
                                          "share/sectorix/help/index.html"};
// A build directory sits at most this many levels below the source tree (build/debug/...).
constexpr int kBuildTreeDepth = 3;

bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::optional<std::string> FindHelpPage(const std::string& programDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = fs::weakly_canonical(fs::path(programDir), ec);
  if (ec) dir = programDir;
  // Next to the program, and the installed data directory beside its bin/.
  if (IsFile(dir / kHelpInTree)) return (dir / kHelpInTree).string();
  for (const char* installed : kHelpInstalled)
    if (IsFile(dir.parent_path() / installed)) return (dir.parent_path() / installed).string();
  // A build tree inside the source tree.
  fs::path up = dir;
  for (int level = 0; level < kBuildTreeDepth && up.has_parent_path(); ++level) {
    up = up.parent_path();
    if (IsFile(up / kHelpInTree)) return (up / kHelpInTree).string();
  }
  return std::nullopt;
}

}  // namespace sx::platform::qt
