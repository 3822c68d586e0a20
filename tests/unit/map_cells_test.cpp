#include "render/map_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/reported_cells.h"

namespace sx::render {
namespace {

using namespace sx::engine;

constexpr Color kGround = Rgb(11, 22, 33);  // stands for the empty map

// The area and test colours as the map's colour tables give them (the guide's swatches are held
// to the same tables), and codes outside them.
struct CodeColor {
  int code;
  Color color;
};
std::vector<CodeColor> AreaColors() {
  std::vector<CodeColor> colors;
  for (const AreaLegendRow& row : kAreaLegend)
    colors.push_back({ToDigit(row.code), row.colour});
  for (int unknown : {0, 8, -1})
    colors.push_back({unknown, kUnknownAreaColor});
  return colors;
}
std::vector<CodeColor> TestColors() {
  std::vector<CodeColor> colors;
  for (const TestLegendRow& row : kTestLegend)
    colors.push_back({ToDigit(row.code), row.colour});
  return colors;
}
constexpr Color kMarkedBadColor = AreaColor(SectorAreaCode::kMarkedBad);

// Every area code 1..7 and test code 1..7 has its colour: the tables leave none out.
TEST(MapCellsColours, TheTablesCoverEveryCodeOnce) {
  std::vector<int> areas, tests;
  for (const CodeColor& c : AreaColors())
    if (c.code >= 1 && c.code <= 7) areas.push_back(c.code);
  for (const CodeColor& c : TestColors())
    tests.push_back(c.code);
  std::sort(areas.begin(), areas.end());
  std::sort(tests.begin(), tests.end());
  const std::vector<int> codes = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(areas, codes);
  EXPECT_EQ(tests, codes);
}

// The last cell ends at (565, 271), so this size leaves room to read ground pixels to its right
// and below it.
Surface Ground() {
  return Surface(572, 284, kGround);
}

// The pixels of one cell whose outline starts at (x0, y0): outline ring and inner square.
struct CellPixels {
  std::vector<Color> ring, inner;
};
// Reads a 6 by 6 square: 20 pixels go to the ring and 16 to the inner square. Cells repeat every 7
// pixels, which leaves a one-pixel gap between neighbours.
CellPixels CellAt(const Surface& s, int x0, int y0) {
  CellPixels c;
  for (int y = y0; y <= y0 + 5; ++y)
    for (int x = x0; x <= x0 + 5; ++x) {
      const bool onRing = x == x0 || x == x0 + 5 || y == y0 || y == y0 + 5;
      (onRing ? c.ring : c.inner).push_back(s.GetPixel(x, y));
    }
  return c;
}
bool All(const std::vector<Color>& v, Color c) {
  for (Color p : v)
    if (p != c) return false;
  // An empty list counts as a failure, so a check that collected no pixels can't pass.
  return !v.empty();
}

TEST(MapCellsColours, EveryAreaAndTestPair) {
  for (const CodeColor& a : AreaColors()) {
    for (const CodeColor& t : TestColors()) {
      Surface s = Ground();
      DrawAreaCell(s, static_cast<SectorAreaCode>(a.code), 10, 1, 5);
      DrawTestCell(s, 10, 1, 5, static_cast<SectorTestCode>(t.code));
      // (10, 1, 5): outline at x 77, y 130 + 35 + 10 = 175.
      const CellPixels c = CellAt(s, 77, 175);
      const std::string what = "area " + std::to_string(a.code) + " test " + std::to_string(t.code);
      EXPECT_TRUE(All(c.inner, a.color)) << what;
      EXPECT_TRUE(All(c.ring, t.color)) << what;
      EXPECT_EQ(s.GetPixel(76, 175), kGround) << what;
      EXPECT_EQ(s.GetPixel(83, 181), kGround) << what;
    }
  }
}

TEST(MapCellsColours, UnknownTestCodeKeepsTheLastDrawingColour) {
  Surface s = Ground();
  DrawAreaCell(s, SectorAreaCode::kRoot, 0, 0, 1);  // sets the drawing colour to the root colour
  DrawTestCell(s, 0, 0, 1, SectorTestCode{9});
  EXPECT_TRUE(All(CellAt(s, 7, 17).ring, AreaColor(SectorAreaCode::kRoot)));
  EXPECT_FALSE(TestColor(SectorTestCode{0}).has_value());
  EXPECT_FALSE(TestColor(SectorTestCode{8}).has_value());
}

TEST(MapCellsGeometry, LastSectorCell) {
  Surface s = Ground();
  DrawAreaCell(s, SectorAreaCode::kMarkedBad, 79, 1, 18);
  DrawTestCell(s, 79, 1, 18, SectorTestCode::kGood);
  const CellPixels c = CellAt(s, 560, 266);
  EXPECT_TRUE(All(c.ring, *TestColor(SectorTestCode::kGood)));
  EXPECT_TRUE(All(c.inner, kMarkedBadColor));
  EXPECT_EQ(s.GetPixel(559, 266), kGround);
  EXPECT_EQ(s.GetPixel(566, 271), kGround);
  EXPECT_EQ(s.GetPixel(565, 272), kGround);
}

// The map has cells for the 18 sectors of a side only: a sector past them (a disk of more
// sectors a side) is drawn nowhere, neither over the rulers nor over the other head's cells.
TEST(MapCellsGeometry, SectorsPastTheMapsCellsAreNotDrawn) {
  for (const int sector : {19, 21, 36}) {
    for (const int head : {0, 1}) {
      Surface s = Ground();
      DrawAreaCell(s, SectorAreaCode::kUsed, 5, head, sector);
      DrawTestCell(s, 5, head, sector, SectorTestCode::kGood);
      int drawn = 0;
      for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
          drawn += s.GetPixel(x, y) != kGround;
      EXPECT_EQ(drawn, 0) << "head " << head << " sector " << sector;
    }
  }
}

// A run of cells never reaches past its side's last sector: on a 720 KB disk the cells of
// sectors 10 to 18 stay as the empty map painted them.
TEST(MapCellsGeometry, TransferCellsStopAtTheSidesLastSector) {
  struct Case {
    disk::Geometry disk;
    int sector, sectorsPerRead;
    int drawnFrom, drawnTo;  // the cells outlined
  };
  const disk::Geometry disk720{80, 2, 9, 512};
  const Case cases[] = {
      {disk720, 9, 2, 9, 9},  // half a side (4 sectors) from sector 9
      {disk720, 7, 3, 7, 9},  // three sectors from sector 7
      {disk::kGeometry1440, 16, 3, 16, 18},
      {disk::kGeometry1440, 10, 2, 10, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.disk.sectorsPerSide << " sectors, from " << c.sector);
    WindowState st;
    st.AdoptGeometry(c.disk);
    st.CurrentView = View::kFull;
    st.SectorsPerRead = c.sectorsPerRead;
    Surface s = Ground();
    DrawTransferCells(s, st, 3, 1, c.sector, SectorTestCode::kReading);
    for (int sector = 1; sector <= 18; ++sector) {
      const bool drawn = sector >= c.drawnFrom && sector <= c.drawnTo;
      const CellPixels cell = CellAt(s, map_cell::Left(3), map_cell::Top(1, sector));
      EXPECT_EQ(All(cell.ring, *TestColor(SectorTestCode::kReading)), drawn) << sector;
      EXPECT_EQ(All(cell.ring, kGround), !drawn) << sector;
    }
  }
}

WindowState CompactState() {
  WindowState st;
  st.CurrentView = View::kCentral;
  return st;
}

TEST(MapCellsCompact, SideSummaryTakesTheHighestCodes) {
  WindowState st = CompactState();
  // Side (5, 1): used sectors with one bad one, tested good with one bad.
  for (int sector = 1; sector <= 18; ++sector) {
    st.SectorArea[disk::kGeometry1440.SectorNumberAt(5, 1, sector)] = SectorAreaCode::kUsed;
    st.SectorTest[disk::kGeometry1440.SectorNumberAt(5, 1, sector)] = SectorTestCode::kGood;
  }
  st.SectorArea[disk::kGeometry1440.SectorNumberAt(5, 1, 7)] = SectorAreaCode::kMarkedBad;
  st.SectorTest[disk::kGeometry1440.SectorNumberAt(5, 1, 9)] = SectorTestCode::kFailed;
  // Side (6, 0): used, untested.
  st.SectorArea[disk::kGeometry1440.SectorNumberAt(6, 0, 3)] = SectorAreaCode::kUsed;
  Surface s = Ground();
  RedrawSectorMap(s, st, {});
  const CellPixels side51 = CellAt(s, 42, 24);
  EXPECT_TRUE(All(side51.inner, kMarkedBadColor));
  EXPECT_TRUE(All(side51.ring, *TestColor(SectorTestCode::kFailed)));
  const CellPixels side60 = CellAt(s, 49, 17);
  EXPECT_TRUE(All(side60.inner, AreaColor(SectorAreaCode::kUsed)));
  EXPECT_TRUE(All(side60.ring, kGround));  // untested: not drawn over the empty map
  // Free and untested sides are left to the empty map.
  EXPECT_TRUE(All(CellAt(s, 42, 17).ring, kGround));
  EXPECT_TRUE(All(CellAt(s, 42, 17).inner, kGround));
  // The compact views draw nothing below the two rows.
  EXPECT_EQ(s.GetPixel(44, 33), kGround);
}

TEST(MapCellsCompact, SystemSidesSummariseAsFirstFatAndRoot) {
  WindowState st = CompactState();
  st.SectorArea[1] = SectorAreaCode::kBoot;
  for (int n = kFirstFat1; n <= kLastFat1; ++n)
    st.SectorArea[n] = SectorAreaCode::kFat1;
  for (int n = kFirstFat2; n <= kLastFat2; ++n)
    st.SectorArea[n] = SectorAreaCode::kFat2;
  for (int n = kFirstRoot; n <= kLastRoot; ++n)
    st.SectorArea[n] = SectorAreaCode::kRoot;
  Surface s = Ground();
  RedrawSectorMap(s, st, {});
  EXPECT_TRUE(All(CellAt(s, 7, 17).inner, AreaColor(SectorAreaCode::kFat1)));  // side (0, 0)
  EXPECT_TRUE(All(CellAt(s, 7, 24).inner, AreaColor(SectorAreaCode::kRoot)));  // side (0, 1)
}

TEST(MapCellsCompact, TransferShowsTheStoredStateNotTheCode) {
  WindowState st = CompactState();
  st.SectorTest[disk::kGeometry1440.SectorNumberAt(3, 1, 2)] = SectorTestCode::kGood;
  Surface s = Ground();
  DrawTransferCells(s, st, 3, 1, 1, SectorTestCode::kReading);
  EXPECT_TRUE(All(CellAt(s, 28, 24).ring, *TestColor(SectorTestCode::kGood)));
  EXPECT_EQ(s.GetPixel(28, 17), kGround);
}

TEST(MapCellsSurface, TransferDrawsItsSectorsWithTheCode) {
  WindowState st;         // FULL VIEW
  st.SectorsPerRead = 2;  // 9 sectors
  Surface s = Ground();
  DrawTransferCells(s, st, 2, 0, 10, SectorTestCode::kVerifying);
  for (int sector = 10; sector <= 18; ++sector)
    EXPECT_TRUE(All(CellAt(s, 21, 7 * sector + 10).ring, *TestColor(SectorTestCode::kVerifying)))
        << sector;
  EXPECT_TRUE(All(CellAt(s, 21, 7 * 9 + 10).ring, kGround));
  EXPECT_TRUE(All(CellAt(s, 21, 7 * 10 + 10).inner, kGround));  // outlines only
}

TEST(MapCellsSurface, RedrawPaintsBackdropThenCursorsThenChangedCells) {
  WindowState st;
  st.SectorArea[100] = SectorAreaCode::kUsed;
  st.SectorTest[100] = SectorTestCode::kFailed;
  st.SectorTest[101] = SectorTestCode::kGood;
  std::vector<std::string> order;
  Surface s;
  MapBackdrop backdrop;
  backdrop.paintBackground = [&](Surface& target, View view) {
    order.push_back("background " + std::to_string(ToNumber(view)));
    target = Ground();
  };
  backdrop.drawCursors = [&] {
    order.push_back("cursors");
    // Every cell would already be drawn here if the cursors came after the cells.
    EXPECT_EQ(s.GetPixel(7, 17), kGround);
  };
  RedrawSectorMap(s, st, backdrop);
  EXPECT_EQ(order, (std::vector<std::string>{"background 3", "cursors"}));
  // Sector 100 is (2, 1, 10), 101 is (2, 1, 11).
  const CellPixels c100 = CellAt(s, 21, 130 + 70 + 10);
  EXPECT_TRUE(All(c100.inner, AreaColor(SectorAreaCode::kUsed)));
  EXPECT_TRUE(All(c100.ring, *TestColor(SectorTestCode::kFailed)));
  const CellPixels c101 = CellAt(s, 21, 130 + 77 + 10);
  EXPECT_TRUE(All(c101.inner, kGround));  // free: left to the empty map
  EXPECT_TRUE(All(c101.ring, *TestColor(SectorTestCode::kGood)));
}

// The engine reports every sector; the compact views draw the side's one cell.
TEST(MapCellsCompact, ReportedTestShowsTheSidesHighestStoredState) {
  WindowState st = CompactState();
  st.SectorTest[disk::kGeometry1440.SectorNumberAt(6, 1, 4)] = SectorTestCode::kFailed;
  Surface s = Ground();
  const Rect cell = DrawReportedTestCell(s, View::kCentral, st, 6, 1, 5, SectorTestCode::kReading);
  EXPECT_EQ(cell, Rect::FromSize(49, 24, 6, 6));  // side (6, 1): the cell of (6, 0, 2)
  EXPECT_TRUE(All(CellAt(s, 49, 24).ring, *TestColor(SectorTestCode::kFailed)));
  EXPECT_TRUE(All(CellAt(s, 49, 175).ring, kGround));

  const Rect own = DrawReportedTestCell(s, View::kFull, st, 6, 1, 5, SectorTestCode::kReading);
  EXPECT_EQ(own, Rect::FromSize(49, 175, 6, 6));
  EXPECT_TRUE(All(CellAt(s, 49, 175).ring, *TestColor(SectorTestCode::kReading)));
}

// A load shows the image's areas before the map takes them: the side's cell follows what was
// reported, the map's areas where nothing was.
TEST(MapCellsCompact, ReportedAreasShowTheHighestReportedOfTheSide) {
  WindowState st = CompactState();
  for (int sector = 1; sector <= 18; ++sector)
    st.SectorArea[disk::kGeometry1440.SectorNumberAt(5, 1, sector)] = SectorAreaCode::kUsed;
  ReportedAreas areas;
  areas.Reset(st);
  Surface s = Ground();
  for (int sector = 1; sector <= 17; ++sector)
    areas.Draw(s, View::kCentral, SectorAreaCode::kFree, 5, 1, sector);
  EXPECT_TRUE(
      All(CellAt(s, 42, 24).inner, AreaColor(SectorAreaCode::kUsed)));  // sector 18 is still used
  const Rect cell = areas.Draw(s, View::kCentral, SectorAreaCode::kFree, 5, 1, 18);
  EXPECT_EQ(cell, Rect::FromSize(42, 24, 6, 6));
  EXPECT_TRUE(All(CellAt(s, 42, 24).inner, AreaColor(SectorAreaCode::kFree)));
  areas.Draw(s, View::kCentral, SectorAreaCode::kMarkedBad, 5, 1, 3);
  EXPECT_TRUE(All(CellAt(s, 42, 24).inner, kMarkedBadColor));
  areas.Reset(st);  // the whole map's redraw shows the map's areas again
  areas.Draw(s, View::kCentral, SectorAreaCode::kFree, 5, 1, 1);
  EXPECT_TRUE(All(CellAt(s, 42, 24).inner, AreaColor(SectorAreaCode::kUsed)));
  EXPECT_TRUE(All(CellAt(s, 42, 147).inner, kGround));  // not the sector's own cell

  EXPECT_EQ(areas.Draw(s, View::kFull, SectorAreaCode::kMarkedBad, 5, 1, 3),
            Rect::FromSize(42, 161, 6, 6));
  EXPECT_TRUE(All(CellAt(s, 42, 161).inner, kMarkedBadColor));
}

}  // namespace
}  // namespace sx::render
