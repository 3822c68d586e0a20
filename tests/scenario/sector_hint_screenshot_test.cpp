// The hint line over the sector map in the real window: after a SCAN that keeps what it read,
// resting the pointer on a cell names its file, off the cells the map's own hint is back, and
// hovering asks the drive nothing. A file is named only once an operation has kept the sectors
// of its directory in memory; before that its sectors are USED.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "mainwindow/hints.h"
#include "render/bitmap_text.h"
#include "render/surface.h"
#include "resources/skin.h"
#include "support/binary_runner.h"

namespace sx::testing {
namespace {

constexpr int kWidth = 572;
constexpr int kHeight = 405;

// A screenshot's pixels as 0x00RRGGBB, row by row; empty when it cannot be read.
std::vector<Color> Pixels(const std::string& png) {
  std::string rgb;
  if (std::FILE* p = popen(("convert '" + png + "' rgb:- 2>/dev/null").c_str(), "r")) {
    char buf[65536];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
      rgb.append(buf, n);
    pclose(p);
  }
  std::vector<Color> pixels;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    pixels.push_back(Rgb(static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                         static_cast<unsigned char>(rgb[i + 2])));
  return pixels;
}

// Whether the hint line of a FULL VIEW screenshot shows `text` as the program's text drawer
// draws it, centred.
bool LineShows(const std::vector<Color>& shot, const std::string& text) {
  static const resources::Skin skin;
  Surface expected(kWidth, kHeight, 0);
  mainwindow::ShowHintLine(expected, skin, render::View::kFull, text);
  const Rect line = mainwindow::HintLineRect(render::View::kFull);
  for (int y = line.top; y < line.bottom; ++y)
    for (int x = line.left; x < line.right; ++x)
      if (shot[std::size_t(y) * kWidth + std::size_t(x)] != expected.GetPixel(x, y)) return false;
  return true;
}

// The trace's lines up to the last one, the reset of the drive when the program closes.
std::vector<std::string> RequestsBeforeClose(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  if (!lines.empty()) lines.pop_back();
  return lines;
}

// Preset 1 (it keeps what it reads), one sector a transfer so the weak and the bad sector cost
// only themselves, then a whole SCAN of the demo disk.
constexpr const char* kScan =
    "click 130 331\n"
    "click 25 394\n"
    "move 290 300\n"
    "wait 700\n"
    "click 290 300\n"
    "waitidle\n";

TEST(SectorHintScreenshot, CellNamesItsFileAndTheSurfaceHintComesBackOffTheCells) {
  if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
  TempDir dir;
  dir.Write("hover.txt", std::string(kScan) +
                             // sector 45 (track 1, head 0, sector 9), bad, in DISKLOG.TXT
                             "move 16 75\nwait 1100\nscreenshot file.png\n"
                             // sector 2 (track 0, head 0, sector 2), the first FAT's first
                             "move 8 25\nwait 600\nscreenshot fat.png\n"
                             // between the heads: the map's own hint
                             "move 100 145\nwait 600\nscreenshot surface.png\n");
  RunResult r =
      RunSectorix({"--demo", "--script", "hover.txt", "--trace", "hover.trace"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<Color> file = Pixels(dir.File("file.png"));
  const std::vector<Color> fat = Pixels(dir.File("fat.png"));
  const std::vector<Color> surface = Pixels(dir.File("surface.png"));
  for (const auto* shot : {&file, &fat, &surface})
    ASSERT_EQ(shot->size(), std::size_t(kWidth) * kHeight);
  EXPECT_TRUE(LineShows(file, "T01 H0 S09 DISKLOG.TXT"));
  EXPECT_FALSE(LineShows(file, "T01 H0 S09 USED"));
  EXPECT_TRUE(LineShows(fat, "T00 H0 S02 FAT 1"));
  EXPECT_TRUE(LineShows(surface, "DISK SURFACE"));

  // The same SCAN without the hovering makes the same device requests: naming asks nothing.
  // (Only the drive reset at the end comes later, when the longer script closes the window.)
  dir.Write("scan.txt", kScan);
  r = RunSectorix({"--demo", "--script", "scan.txt", "--trace", "scan.trace"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> scanned = RequestsBeforeClose(dir.Read("scan.trace"));
  const std::vector<std::string> hovered = RequestsBeforeClose(dir.Read("hover.trace"));
  EXPECT_GT(scanned.size(), 2880u);
  EXPECT_EQ(hovered.size(), scanned.size());
  EXPECT_TRUE(hovered == scanned);
}

// What the hint line says over sector 45 (DISKLOG.TXT) after each way of starting the session:
// the file's name once the root directory that lists it is held in memory, USED before that
// (once the FAT is read), FREE before anything is read.
struct HeldCase {
  const char* name;
  std::string script;  // run before the pointer rests on the cell
  const char* hint;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
  *os << c.name;
}

class SectorHintHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(SectorHintHeld, NamesTheFileOnlyOnceItsDirectoryIsInMemory) {
  if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
  TempDir dir;
  dir.Write("hover.txt", GetParam().script + "move 16 75\nwait 1100\nscreenshot cell.png\n");
  const RunResult r = RunSectorix({"--demo", "--speed", "0", "--script", "hover.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<Color> shot = Pixels(dir.File("cell.png"));
  ASSERT_EQ(shot.size(), std::size_t(kWidth) * kHeight);
  EXPECT_TRUE(LineShows(shot, GetParam().hint));
}

constexpr const char* kGo = "move 290 300\nwait 700\nclick 290 300\nwaitidle\n";

INSTANTIATE_TEST_SUITE_P(
    Operations, SectorHintHeld,
    ::testing::Values(
        // Before the disk is first read the map knows nothing of it: every cell is free.
        HeldCase{"nothing read yet", "", "T01 H0 S09 FREE"},
        // The disk button reads the boot sector and the FAT, and keeps no directory.
        HeldCase{"the disk button", "move 240 296\nwait 100\nclick 240 296\nwait 500\n",
                 "T01 H0 S09 USED"},
        // The USER set at start keeps nothing in memory.
        HeldCase{"scan with the user set", kGo, "T01 H0 S09 USED"},
        HeldCase{"scan with the fix preset, sector by sector", kScan, "T01 H0 S09 DISKLOG.TXT"},
        // Whole sides: the root directory's side (track 0, head 1) fails on the weak sector 35.
        HeldCase{"scan with the fix preset, whole sides", std::string("click 130 331\n") + kGo,
                 "T01 H0 S09 USED"},
        HeldCase{"scan with the test preset", std::string("click 130 348\n") + kGo,
                 "T01 H0 S09 DISKLOG.TXT"},
        HeldCase{"save", std::string("click 289 356\n") + kGo, "T01 H0 S09 DISKLOG.TXT"},
        // The disk button reads the disk anew and forgets what was held.
        HeldCase{"the disk button after a fix scan",
                 std::string(kScan) + "move 240 296\nwait 100\nclick 240 296\nwait 500\n",
                 "T01 H0 S09 USED"}));

}  // namespace
}  // namespace sx::testing
