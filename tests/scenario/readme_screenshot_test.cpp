// The README's picture is made by docs/readme-shot.txt; re-rendered, it must match pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/binary_runner.h"

namespace sx::testing {
namespace {

// Decodes a PNG to raw bytes, four per pixel, row by row, through ImageMagick. A failed conversion
// reports nothing here and yields an empty or short string, so the caller has to check the size.
std::string Rgba(const std::string& png) {
  std::string out;
  if (std::FILE* p = popen(("convert '" + png + "' rgba:- 2>/dev/null").c_str(), "r")) {
    char buf[65536];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(ReadmeScreenshot, RerenderedPictureMatchesTheCommittedOne) {
  if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
  const std::string docs = std::string(SECTORIX_SOURCE_DIR) + "/docs/";
  std::ifstream in(docs + "readme-shot.txt");
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string target = "docs/screenshot.png";
  std::size_t at = script.find(target);
  ASSERT_NE(at, std::string::npos);
  // The script names its output by repository path; pointing it at the temporary folder keeps the
  // run from replacing the picture it is compared with.
  script.replace(at, target.size(), "shot.png");
  TempDir dir;
  dir.Write("shot.txt", script);
  // The time must equal the one in the regenerate command below, or anything drawn from the clock
  // could differ.
  RunResult r = RunSectorix(
      {"--demo", "--local-time", "2026-12-22 10:08:30", "--script", "shot.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string fresh = Rgba(dir.File("shot.png"));
  std::string committed = Rgba(docs + "screenshot.png");
  // 572 x 405 pixels at 4 bytes are 926640 bytes. Without this check, two failed conversions would
  // compare equal as empty strings.
  ASSERT_EQ(fresh.size(), 572u * 405u * 4u);
  // Regenerate with: sectorix --demo --local-time "2026-12-22 10:08:30" --script
  // docs/readme-shot.txt
  EXPECT_TRUE(fresh == committed) << "docs/screenshot.png no longer matches the program's pixels";
}

}  // namespace
}  // namespace sx::testing
