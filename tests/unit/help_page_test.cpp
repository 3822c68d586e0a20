/*
 * Checks how FindHelpPage chooses between an installed page and a page at a recorded source-tree
 * path, and what HelpPageMissingText says when neither exists. Two tests build their trees in a
 * temporary directory and pass both paths in; the last leaves out the second argument and so tests
 * the path built into the program.
 */
#include "platform/help_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/binary_runner.h"

namespace sx::platform {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
  // An ofstream does not create missing directories, so the parents must exist first.
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "<html></html>";
}

TEST(HelpPage, FoundInstalledThenInTheRecordedTreeFromABuildOutsideIt) {
  sx::testing::TempDir dir;
  const fs::path root = dir.Path();
  const fs::path recorded = root / "src/docs/help/index.html";
  const fs::path program = root / "elsewhere/build";
  fs::create_directories(program);
  Touch(recorded);
  EXPECT_EQ(FindHelpPage(program.string(), recorded.string()).found, recorded.string());

  // An installed page beside bin/ comes before the tree's.
  const fs::path installed = root / "prefix/share/doc/sectorix/help/index.html";
  Touch(installed);
  fs::create_directories(root / "prefix/bin");
  EXPECT_EQ(FindHelpPage((root / "prefix/bin").string(), recorded.string()).found,
            installed.string());
}

TEST(HelpPage, TheMissingMessageNamesEveryPathTried) {
  sx::testing::TempDir dir;
  const fs::path program = fs::path(dir.Path()) / "elsewhere/build";
  fs::create_directories(program);
  const std::string recorded = dir.Path() + "/gone/docs/help/index.html";
  const HelpPageSearch search = FindHelpPage(program.string(), recorded);
  ASSERT_FALSE(search.found);
  const std::string text = HelpPageMissingText(search);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("The help page was not found. Looked for:\n", 0), 0u) << text;
  // The newline in front demands that the path starts its own line.
  EXPECT_NE(text.find(std::string("\n").append(recorded)), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("\n").append((program / "docs/help/index.html").string())),
            std::string::npos)
      << text;
}

TEST(HelpPage, ThisBuildRecordsItsSourceTree) {
  // The test binary is outside docs/: only the recorded page can be found from /.
  const HelpPageSearch search = FindHelpPage("/");
  EXPECT_EQ(search.found, std::string(SECTORIX_SOURCE_DIR) + "/docs/help/index.html");
}

}  // namespace
}  // namespace sx::platform
