// FORMAT with "keep bad marks" keeps the marks of the disk in the drive, read from its own FAT,
// whatever the map loaded last held; when that FAT cannot be read it keeps none and says so.
#include <gtest/gtest.h>

#include "disk/bios.h"
#include "disk/fat.h"
#include "engine/format.h"
#include "engine/recording.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::FatOf;
using testing::MakeTestDisk;

constexpr int kDiskMark = 1000;  // marked bad in the disk's FAT
constexpr int kMapMark = 2000;   // marked bad only in the map, as another disk's was

std::vector<std::uint8_t> DiskMarkedAt(int sector) {
  auto disk = MakeTestDisk();
  auto fat = FatOf(disk);
  fat[sector] = 4087;
  const auto image = disk::PackFat(fat);
  std::copy(image.begin(), image.end(), disk.begin() + 512);
  std::copy(image.begin(), image.end(), disk.begin() + 512 * 10);
  return disk;
}

// The map as another disk left it: the disk's mark missing, one of its own present.
void LoadAnotherDisksMarks(EngineHarness& h) {
  SharedState& s = h.program.state;
  disk::ResetSectorMap(s);
  s.SectorArea[kMapMark] = SectorAreaCode::kMarkedBad;
  s.SectorFat[kMapMark] = 4087;
}

void RunFormat(EngineHarness& h, bool quick) {
  h.program.state.FormatOptions[3] = true;  // keep bad marks
  if (quick)
    h.RunQuickFormat();
  else
    h.RunFullFormat();
}

TEST(FormatKeptMarks, AreTheMarksOfTheDiskInTheDrive) {
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick" : "full");
    EngineHarness h(DiskMarkedAt(kDiskMark));
    LoadAnotherDisksMarks(h);
    RunFormat(h, quick);
    EXPECT_TRUE(h.platform.Dialogs().empty());
    const auto fat = FatOf(h.Disk());
    EXPECT_EQ(fat[kDiskMark], 4087);
    EXPECT_EQ(fat[kMapMark], 0);
    std::string fsck;
    EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
  }
}

TEST(FormatKeptMarks, NoneWhenTheDisksFatCannotBeRead) {
  // Both copies of the FAT's first sector fail to read.
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick" : "full");
    EngineHarness h(DiskMarkedAt(kDiskMark), "bad 2\nbad 11\n");
    LoadAnotherDisksMarks(h);
    // The second copy is tried (the first button, Yes) and fails too.
    RunFormat(h, quick);
    ASSERT_GE(h.platform.Dialogs().size(), 2u);
    EXPECT_EQ(h.platform.Dialogs()[1].text,
              "Can't read disk File Allocation Table.\r\nBad marks will not be kept.");
    EXPECT_EQ(h.platform.Dialogs()[1].title, "Error");
    const auto fat = FatOf(h.Disk());
    EXPECT_EQ(fat[kDiskMark], 0);
    EXPECT_EQ(fat[kMapMark], 0);
  }
}

// A disk made by mkfs.fat with a root directory of 112 entries (7 sectors): its clusters start
// at sector 27, seven sectors before the program's own layout's. Clusters 3 (sector 28, inside
// the new system area) and 100 (sector 125) are marked bad in both FATs.
std::vector<std::uint8_t> ShortRootDiskWithMarks() {
  testing::EngineTempDir tmp;
  const std::string img = tmp.Path("short-root.img");
  std::string out;
  if (testing::RunEngineCommand("mkfs.fat -C -r 112 '" + img + "' 1440", &out) != 0)
    ADD_FAILURE() << out;
  auto disk = testing::ReadEngineFile(img);
  for (int cluster : {3, 100}) {
    for (int copy = 0; copy < 2; ++copy) {
      const std::size_t at = 512 + copy * 9 * 512 + cluster * 3 / 2;
      if (cluster % 2) {
        disk[at] = static_cast<std::uint8_t>((disk[at] & 0x0F) | 0x70);
        disk[at + 1] = 0xFF;
      } else {
        disk[at] = 0xF7;
        disk[at + 1] = static_cast<std::uint8_t>((disk[at + 1] & 0xF0) | 0x0F);
      }
    }
  }
  return disk;
}

TEST(FormatKeptMarks, FollowTheSectorsOfTheDisksOwnLayout) {
  const auto disk = ShortRootDiskWithMarks();
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick" : "full");
    EngineHarness h(disk);
    disk::ResetSectorMap(h.program.state);
    RunFormat(h, quick);
    EXPECT_TRUE(h.platform.Dialogs().empty());
    const auto fat = FatOf(h.Disk());
    std::vector<int> marked;
    for (int n = 34; n <= 2880; ++n)
      if (disk::AreaFromEntry(fat[n]) == SectorAreaCode::kMarkedBad) marked.push_back(n);
    EXPECT_EQ(marked, std::vector<int>{125});
  }
}

}  // namespace
}  // namespace sx::engine
