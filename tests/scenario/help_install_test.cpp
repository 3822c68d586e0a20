// HELP finds the guide from a build tree and from an installed copy, and the installed guide
// holds every picture and page it links to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "platform/help_page.h"
#include "support/binary_runner.h"

namespace sx::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error, so a caller that depends
// on the content must check for it.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files a page refers to by a relative src or href (no anchors, no other sites).
std::set<std::string> LocalReferences(const std::string& html) {
  // A value with a # or a colon does not match at all, so "guide.html#top" and "https:" links drop
  // out whole, while "go.png" is kept as group 1.
  static const std::regex kReference(R"#((?:src|href)="([^"#:]+)")#");
  std::set<std::string> found;
  for (std::sregex_iterator it(html.begin(), html.end(), kReference), end; it != end; ++it)
    found.insert((*it)[1].str());
  return found;
}

// Resolves links and dots so that two spellings of one place compare equal. The weak form also
// takes a path that does not exist, which then shows as a mismatch instead of an exception.
fs::path Canonical(const std::string& path) {
  return fs::weakly_canonical(fs::path(path));
}

TEST(HelpGuide, FoundFromTheBuildTree) {
  const std::string programDir = fs::path(SECTORIX_BINARY).parent_path().string();
  const std::optional<std::string> page = platform::FindHelpPage(programDir).found;
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(Canonical(*page),
            Canonical(std::string(SECTORIX_SOURCE_DIR) + "/docs/help/index.html"));
}

TEST(HelpGuide, EveryPictureInTheGuideFolderIsShownAndEveryReferenceExists) {
  const fs::path help = fs::path(SECTORIX_SOURCE_DIR) / "docs/help";
  const std::set<std::string> references = LocalReferences(ReadAll(help / "index.html"));
  for (const std::string& file : references)
    EXPECT_TRUE(fs::is_regular_file(help / file)) << file << " is linked but missing";
  // The reverse check compares bare file names, so the page must refer to a picture without a
  // folder in front. The iterator does not enter subfolders.
  for (const fs::directory_entry& entry : fs::directory_iterator(help)) {
    if (entry.path().extension() != ".png") continue;
    EXPECT_TRUE(references.count(entry.path().filename().string()))
        << entry.path().filename() << " is in docs/help but not in the guide";
  }
}

TEST(HelpGuide, InstalledCopyIsFoundAndHoldsEverythingItLinksTo) {
  TempDir prefix;
  // The single quotes keep paths with spaces in one piece. Standard output alone is dropped, so
  // errors of the install still show.
  const std::string install = std::string("'") + SECTORIX_CMAKE_COMMAND + "' --install '" +
                              SECTORIX_BUILD_DIR + "' --prefix '" + prefix.Path() + "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const std::optional<std::string> page = platform::FindHelpPage(prefix.File("bin")).found;
  ASSERT_TRUE(page.has_value()) << "no guide beside " << prefix.File("bin");
  EXPECT_EQ(Canonical(*page), Canonical(prefix.File("share/doc/sectorix/help/index.html")));
  const std::set<std::string> references = LocalReferences(ReadAll(*page));
  // An unreadable page would give an empty set, and the loop below would then pass without
  // checking a single file.
  EXPECT_FALSE(references.empty());
  for (const std::string& file : references)
    EXPECT_TRUE(fs::is_regular_file(fs::path(*page).parent_path() / file))
        << file << " is linked by the installed guide but not installed";
  EXPECT_TRUE(fs::is_regular_file(prefix.File("share/man/man1/sectorix.1")));
}

}  // namespace
}  // namespace sx::testing
