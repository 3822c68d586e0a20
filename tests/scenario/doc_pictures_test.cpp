// Every picture of the README and the user guide is made by a headless script kept in docs/:
// the script takes one screenshot of the whole window, and each picture is a rectangle of it
// (scaled 1:1 or 2:1). Re-rendered, every picture must match the committed one pixel for pixel.
// Regenerate them all with SECTORIX_RENDER_PICTURES=1 ctest -R DocPictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/binary_runner.h"

namespace sx::testing {
namespace {

constexpr int kWindowWidth = 572;
constexpr int kWindowHeight = 405;

struct Crop {
  std::string picture;  // path under the source tree
  int x = 0, y = 0, width = kWindowWidth, height = kWindowHeight;
  int scale = 1;
};

struct Shot {
  std::string name;
  std::string script;  // path under the source tree
  std::string target;  // the file its `screenshot` command names
  std::vector<Crop> crops;
};

void PrintTo(const Shot& shot, std::ostream* os) {
  *os << shot.script;
}

// Panels below the map: the mode panel with its tabs, clocks and read-outs.
constexpr int kPanelTop = 284;
constexpr int kPanelHeight = kWindowHeight - kPanelTop;

std::vector<Shot> Shots() {
  return {
      {"Readme", "docs/readme-shot.txt", "docs/screenshot.png", {{"docs/screenshot.png"}}},
      {"ScanRunning",
       "docs/shots/scan-running.txt",
       "docs/help/scan-running.png",
       {{"docs/help/scan-running.png"},
        {"docs/help/legend.png", 0, 310, 100, 68, 2},
        {"docs/help/cells.png", 280, 150, 140, 70, 2},
        {"docs/help/clocks.png", 325, 308, 150, 76, 2},
        {"docs/help/chart.png", 478, 312, 92, 88, 2},
        {"docs/help/hint-cell.png", 166, 380, 240, 24, 2}}},
      {"FormatPanel",
       "docs/shots/format-panel.txt",
       "docs/help/format-panel.png",
       {{"docs/help/format-panel.png", 0, kPanelTop, kWindowWidth, kPanelHeight, 1}}},
      {"RecoverSaved",
       "docs/shots/recover-saved.txt",
       "docs/help/recover-saved.png",
       {{"docs/help/recover-saved.png", 0, kPanelTop, kWindowWidth, kPanelHeight, 1}}},
      {"EditRunning",
       "docs/shots/edit-running.txt",
       "docs/help/edit-running.png",
       {{"docs/help/edit-running.png"}, {"docs/help/edit-cursor.png", 0, 8, 42, 270, 2}}},
  };
}

std::string Source(const std::string& relative) {
  return std::string(SECTORIX_SOURCE_DIR) + "/" + relative;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

// The crop as ImageMagick cuts and scales it; -strip keeps the file free of dates.
bool CutPicture(const std::string& window, const Crop& c, const std::string& out) {
  const std::string geometry = std::to_string(c.width) + "x" + std::to_string(c.height) + "+" +
                               std::to_string(c.x) + "+" + std::to_string(c.y);
  const std::string command = "convert '" + window + "' -crop " + geometry + " +repage -scale " +
                              std::to_string(c.scale * 100) + "% -strip '" + out + "'";
  return std::system(command.c_str()) == 0;
}

class DocPictures : public ::testing::TestWithParam<Shot> {};

TEST_P(DocPictures, RerenderedPicturesMatchTheCommittedOnes) {
  if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
  const Shot& shot = GetParam();
  std::string script = ReadAll(Source(shot.script));
  const std::size_t at = script.find("screenshot " + shot.target);
  ASSERT_NE(at, std::string::npos) << shot.script << " takes no screenshot of " << shot.target;
  script.replace(at + 11, shot.target.size(), "window.png");
  TempDir dir;
  dir.Write("shot.txt", script);
  RunResult r = RunSectorix(
      {"--demo", "--local-time", "2026-12-22 10:08:30", "--script", "shot.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(Rgba(dir.File("window.png")).size(),
            static_cast<std::size_t>(kWindowWidth) * kWindowHeight * 4);
  const bool render = std::getenv("SECTORIX_RENDER_PICTURES") != nullptr;
  for (std::size_t i = 0; i < shot.crops.size(); ++i) {
    const Crop& c = shot.crops[i];
    const std::string fresh = dir.File("crop" + std::to_string(i) + ".png");
    ASSERT_TRUE(CutPicture(dir.File("window.png"), c, fresh)) << c.picture;
    if (render)
      std::filesystem::copy_file(fresh, Source(c.picture),
                                 std::filesystem::copy_options::overwrite_existing);
    const std::string pixels = Rgba(fresh);
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(c.width) * c.height * c.scale * c.scale * 4)
        << c.picture;
    EXPECT_TRUE(pixels == Rgba(Source(c.picture)))
        << c.picture << " no longer matches the program's pixels (made by " << shot.script << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, DocPictures, ::testing::ValuesIn(Shots()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sx::testing
