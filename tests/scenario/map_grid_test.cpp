// The picture of a map, from the real binary: the grid of `sectorix map` and of `save --grid`
// read back character by character and compared with what ddrescuelog lists of the same map
// file, the bad marks with the ones mkfs.fat wrote, and the PNG with the window's cells drawn
// here from ddrescuelog's lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render/map_cells.h"
#include "render/surface.h"
#include "render/views.h"
#include "support/binary_runner.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr int kSectors = 2880;
// mkfs.fat's bad block 600 (of 1024 bytes) is disk sectors 1201 and 1202.
constexpr int kBadBlock = 600;
const std::set<int> kMarkedBad = {1201, 1202};

// The grid's characters by sector number, from its rows "hH sSS  " + 80 tracks.
std::map<int, char> GridMarks(const std::string& text) {
  std::map<int, char> marks;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    int head = 0, sector = 0;
    char rest[96] = {};
    if (std::sscanf(line.c_str(), "h%d s%d  %90s", &head, &sector, rest) != 3) continue;
    const std::string row = rest;
    if (row.size() != 80) continue;
    for (int track = 0; track < 80; ++track)
      marks[(track * 2 + head) * 18 + sector] = row[static_cast<std::size_t>(track)];
  }
  return marks;
}

std::set<int> WithMark(const std::map<int, char>& marks, const std::string& chars) {
  std::set<int> sectors;
  for (const auto& [n, c] : marks)
    if (chars.find(c) != std::string::npos) sectors.insert(n);
  return sectors;
}

// The sectors (1..2880) ddrescuelog lists with one of `statuses`.
std::set<int> Listed(const std::string& map, const std::string& statuses) {
  const ToolRun run = RunShell("ddrescuelog -b512 '-l" + statuses + "' " + map);
  std::set<int> sectors;
  std::istringstream lines(run.output);
  for (long block; lines >> block;)
    sectors.insert(static_cast<int>(block) + 1);
  return sectors;
}

std::set<int> Without(std::set<int> a, const std::set<int>& b) {
  for (const int n : b)
    a.erase(n);
  return a;
}

std::set<int> Joined(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The grid as ddrescuelog sees the map: read, unreadable (- * /), not read; every sector once.
void ExpectGridIsTheMap(const std::map<int, char>& marks, const std::string& map,
                        const std::set<int>& retried, const std::set<int>& marked) {
  ASSERT_EQ(marks.size(), static_cast<std::size_t>(kSectors));
  const std::set<int> read = Listed(map, "+");
  EXPECT_EQ(WithMark(marks, "B"), marked);
  EXPECT_EQ(WithMark(marks, "r"), retried);
  EXPECT_EQ(Joined(WithMark(marks, "."), Joined(retried, marked)), read);
  EXPECT_EQ(WithMark(marks, "-"), Without(Listed(map, "-*/"), marked));
  EXPECT_EQ(WithMark(marks, "?"), Without(Listed(map, "?"), marked));
  EXPECT_FALSE(read.empty());
}

// Every pixel of a PNG as RGB colours, by ImageMagick.
std::vector<Color> PngPixels(const std::string& png, int& width, int& height) {
  width = height = 0;
  const ToolRun size = RunShell("identify -format '%w %h' " + png);
  std::istringstream(size.output) >> width >> height;
  std::vector<Color> pixels;
  if (std::FILE* p = popen(("convert " + png + " rgb:- 2>/dev/null").c_str(), "r")) {
    for (int r, g, b;
         (r = std::fgetc(p)) != EOF && (g = std::fgetc(p)) != EOF && (b = std::fgetc(p)) != EOF;)
      pixels.push_back(Rgb(r, g, b));
    pclose(p);
  }
  return pixels;
}

Color PixelOf(const std::vector<Color>& pixels, int width, int x, int y) {
  const std::size_t at =
      static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  return at < pixels.size() ? pixels[at] : kInvalidColor;
}

struct CellOrigin {
  int x, y;
};
CellOrigin CellOf(int n) {
  const int track = (n - 1) / 36, head = (n - 1) / 18 % 2, sector = (n - 1) % 18 + 1;
  return {render::map_cell::Left(track), render::map_cell::Top(head, sector)};
}

class MapGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mcopy", "ddrescuelog", "convert", "identify"}))
      GTEST_SKIP() << "dosfstools, mtools, gddrescue or imagemagick missing";
  }
  std::string Dir() const { return image.Path().substr(0, image.Path().rfind('/')); }
  std::string File(const std::string& name) const { return Dir() + "/" + name; }
  MtoolsImage image;
};

TEST_F(MapGrid, SavedRescueShowsTheMapItsRetriesAndTheFatBadMarks) {
  ASSERT_TRUE(image.Run("echo " + std::to_string(kBadBlock) + " > {DIR}/bb.txt"));
  ASSERT_TRUE(image.Run("mkfs.fat -C -l {DIR}/bb.txt {IMG} 1440 >/dev/null"));
  ASSERT_TRUE(image.Put("::/LETTER.TXT", 20000, 1));
  // Dead sectors in the range, one weak one, and tracks 40..79 left out: not read.
  {
    std::FILE* plan = std::fopen(File("plan.txt").c_str(), "w");
    ASSERT_NE(plan, nullptr);
    std::fputs("bad 40\nbad 700\nweak 100 4\n", plan);
    std::fclose(plan);
  }
  const std::string out = File("out.img");
  RunResult save =
      RunSectorix({"save", "--sim", image.Path(), "--speed", "0", "--faults", File("plan.txt"),
                   "--tracks", "0-39", "--quiet", "--grid", "--png", File("save.png"), out},
                  Dir());
  ASSERT_EQ(save.exitCode, 4) << save.out << save.err;
  // The run knows its retries; the map file does not, the image's FAT knows the marks.
  const std::map<int, char> saved = GridMarks(save.out);
  ExpectGridIsTheMap(saved, out + ".map", {100}, kMarkedBad);
  EXPECT_EQ(WithMark(saved, "-"), (std::set<int>{40, 700}));
  EXPECT_EQ(WithMark(saved, "?").size(), 1440u);

  RunResult map = RunSectorix({"map", "--png", File("map.png"), out + ".map"}, Dir());
  ASSERT_EQ(map.exitCode, 0) << map.out << map.err;
  const std::map<int, char> mapped = GridMarks(map.out);
  ExpectGridIsTheMap(mapped, out + ".map", {}, kMarkedBad);
  EXPECT_NE(map.out.find("legend: . read  r read after retries  - unreadable  ? not read  B "
                         "marked bad\nsectors read 1436, read after retries 0, unreadable 2, "
                         "not read 1440, marked bad 2\n"),
            std::string::npos)
      << map.out;
  // The same map by its image's name.
  EXPECT_EQ(RunSectorix({"map", out}, Dir()).out, map.out);

  // Chosen cells of the PNG in the window's colours: the area inside, the state around it.
  int width = 0, height = 0;
  const std::vector<Color> pixels = PngPixels(File("map.png"), width, height);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  struct Probe {
    int sector;
    engine::SectorAreaCode area;
    engine::SectorTestCode test;
  };
  for (const Probe& p : std::vector<Probe>{
           {1, engine::SectorAreaCode::kBoot, engine::SectorTestCode::kGood},
           {40, engine::SectorAreaCode::kUsed, engine::SectorTestCode::kFailed},
           {1201, engine::SectorAreaCode::kMarkedBad, engine::SectorTestCode::kGood},
           {2000, engine::SectorAreaCode::kFree, engine::SectorTestCode::kNotTested}}) {
    const CellOrigin c = CellOf(p.sector);
    EXPECT_EQ(PixelOf(pixels, width, c.x + 2, c.y + 2), render::AreaColor(p.area))
        << "inside of sector " << p.sector;
    EXPECT_EQ(PixelOf(pixels, width, c.x, c.y + 3), *render::TestColor(p.test))
        << "outline of sector " << p.sector;
  }
  // What save --png drew is the same map with the same FAT.
  int saveWidth = 0, saveHeight = 0;
  EXPECT_EQ(PngPixels(File("save.png"), saveWidth, saveHeight), pixels);
}

// ddrescue's own map files: decimal and hex, every status, blocks of any size, no image beside.
TEST_F(MapGrid, HandWrittenDdrescueMapIsDrawnAsDdrescuelogReadsIt) {
  const std::vector<std::string> maps = {
      "# Mapfile. Created by GNU ddrescue\n"
      "0x00000000     +               1\n"
      "0x00000000  0x00010000  +\n"
      "0x00010000  0x00000400  -\n"
      "0x00010400  0x00001000  *\n"
      "0x00011400  0x00000200  /\n"
      "0x00011600  0x00050000  ?\n"
      "0x00061600  0x00106A00  +\n",
      "0 ? 2\n"
      "0 1024 ?\n"
      "1024 1473024 +\n"
      "1474048 512 -\n",
  };
  for (std::size_t i = 0; i < maps.size(); ++i) {
    SCOPED_TRACE("map " + std::to_string(i));
    const std::string path = File("disk" + std::to_string(i) + ".map");
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(maps[i].c_str(), file);
    std::fclose(file);
    const std::string png = File("disk" + std::to_string(i) + ".png");
    RunResult r = RunSectorix({"map", "--png", png, path}, Dir());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ExpectGridIsTheMap(GridMarks(r.out), path, {}, {});

    // The reference: the window's cells drawn here from ddrescuelog's lists, all free space.
    int width = 0, height = 0;
    const std::vector<Color> pixels = PngPixels(png, width, height);
    Surface reference(width, height, Rgb(0, 0, 0));
    const std::set<int> read = Listed(path, "+"), failed = Listed(path, "-*/");
    for (int n = 1; n <= kSectors; ++n) {
      const int track = (n - 1) / 36, head = (n - 1) / 18 % 2, sector = (n - 1) % 18 + 1;
      render::DrawAreaCell(reference, engine::SectorAreaCode::kFree, track, head, sector);
      render::DrawTestCell(reference, track, head, sector,
                           read.count(n)     ? engine::SectorTestCode::kGood
                           : failed.count(n) ? engine::SectorTestCode::kFailed
                                             : engine::SectorTestCode::kNotTested);
    }
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        differing += PixelOf(pixels, width, x, y) != reference.GetPixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(MapGrid, MapFileThatCannotBeUsedExitsTwo) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
  };
  for (const Case& c :
       std::vector<Case>{{"missing.map", nullptr}, {"bad.map", "0x0 + 1\n0x0 0x200 X\n"}}) {
    SCOPED_TRACE(c.name);
    if (c.text) {
      std::FILE* file = std::fopen(File(c.name).c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fputs(c.text, file);
      std::fclose(file);
    }
    RunResult r = RunSectorix({"map", File(c.name)}, Dir());
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot use the map file " + File(c.name)), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace sx::testing
