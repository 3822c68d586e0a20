// The hint line over the sector map: which cell the pointer rests on, and the text it gets.
#include "mainwindow/sector_hint.h"

#include <gtest/gtest.h>

#include "mainwindow/hints.h"

namespace sx::mainwindow {
namespace {

TEST(SectorHintTest, EachCellOwnsItsPitchSquareInFullView) {
  struct Case {
    Point client;
    std::optional<disk::DiskPosition> cell;
  };
  const Case cases[] = {
      {{7, 17}, disk::DiskPosition{0, 0, 1}},   // the first outline's corner
      {{13, 23}, disk::DiskPosition{0, 0, 1}},  // the gap right and below it
      {{14, 24}, disk::DiskPosition{1, 0, 2}},
      {{91, 52}, disk::DiskPosition{12, 0, 6}},
      {{560, 266}, disk::DiskPosition{79, 1, 18}},  // sector 2880's outline, both corners
      {{565, 271}, disk::DiskPosition{79, 1, 18}},
      {{7, 147}, disk::DiskPosition{0, 1, 1}},
      {{6, 17}, std::nullopt},    // left of the map
      {{567, 17}, std::nullopt},  // right of track 79
      {{7, 16}, std::nullopt},    // above sector 1
      {{7, 143}, std::nullopt},   // between the heads
      {{7, 146}, std::nullopt},
      {{7, 273}, std::nullopt},  // below head 1
      {{-3, -3}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.client.x << "," << c.client.y);
    EXPECT_EQ(MapCellAt(c.client, render::View::kFull), c.cell);
  }
  for (render::View view : {render::View::kCentral, render::View::kSurface, render::View::kSmall})
    EXPECT_EQ(MapCellAt({91, 52}, view), std::nullopt);
}

TEST(SectorHintTest, TextIsInTheLinesCharactersAndCutToForty) {
  struct Case {
    disk::DiskPosition position;
    const char* holder;
    const char* text;
  };
  const Case cases[] = {
      {{12, 0, 5}, "README.TXT", "T12 H0 S05 README.TXT"},
      {{0, 0, 2}, "FAT 1", "T00 H0 S02 FAT 1"},
      {{79, 1, 18}, "readme~1.txt", "T79 H1 S18 README-1.TXT"},
      {{3, 1, 9}, "\xC3\x89T\xC3\x89_{}.TXT", "T03 H1 S09 -T----.TXT"},  // one "-" a character
      {{0, 0, 1}, "", "T00 H0 S01"},
      {{40, 1, 10},
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
       "T40 H1 S10 ABCDEFGHIJKLMNOPQRSTUVWXYZ012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = SectorHintText(c.position, c.holder);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), 40u);
  }
}

TEST(SectorHintTest, OnlyACellInFullViewWithTheWindowActiveGetsTheCellsText) {
  render::WindowState s;
  s.CurrentView = render::View::kFull;
  s.SectorArea[disk::kGeometry1440.SectorNumberAt(12, 0, 6)] = engine::SectorAreaCode::kUsed;
  engine::SectorNames names;
  EXPECT_EQ(SectorHintLineAt({91, 52}, s, true, names), CenterHintText("T12 H0 S06 USED"));
  EXPECT_EQ(SectorHintLineAt({7, 143}, s, true, names), std::nullopt);  // the surface's own hint
  s.MainWindowActive = false;  // About box open: the line stays as it is
  EXPECT_EQ(SectorHintLineAt({91, 52}, s, true, names), std::nullopt);
  s.MainWindowActive = true;
  s.CurrentView = render::View::kCentral;
  EXPECT_EQ(SectorHintLineAt({91, 52}, s, true, names), std::nullopt);
}

// On a 720 KB disk the cells of sectors 10 to 18 are not on the disk: no hint over them; the
// hint over a real sector names it in the disk's own numbering.
TEST(SectorHintTest, A720KbDiskHasHintsOnlyOverItsOwnSectors) {
  const disk::Geometry disk720{80, 2, 9, 512};
  render::WindowState s;
  s.AdoptGeometry(disk720);
  s.CurrentView = render::View::kFull;
  s.SectorArea[disk720.SectorNumberAt(1, 0, 9)] = engine::SectorAreaCode::kUsed;
  engine::SectorNames names;
  struct Case {
    Point client;
    std::optional<std::string> line;
  };
  using render::map_cell::Left;
  using render::map_cell::Top;
  const Case cases[] = {
      {{Left(1) + 2, Top(0, 9) + 2}, CenterHintText("T01 H0 S09 USED")},
      {{Left(1) + 2, Top(0, 10) + 2}, std::nullopt},
      {{Left(79) + 2, Top(1, 18) + 2}, std::nullopt},
      {{Left(79) + 2, Top(1, 9) + 2}, CenterHintText("T79 H1 S09 FREE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.client.x << "," << c.client.y);
    EXPECT_EQ(SectorHintLineAt(c.client, s, true, names), c.line);
  }
}

}  // namespace
}  // namespace sx::mainwindow
