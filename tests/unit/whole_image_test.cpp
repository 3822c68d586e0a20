/*
 * Checks how a saved image's file becomes a whole 2880-sector disk, and which sectors then count
 * as read. The first test builds files in memory and compares the resulting disk sector by sector.
 * The second adds a map file on disk and checks that it can't make sectors count as read that the
 * image file lacks.
 */
#include "disk/whole_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sx::disk {
namespace {

constexpr std::size_t kSector = 512;

// A saved image's file: `header`, then `sectors` sectors, sector i of the file filled with i.
std::vector<std::uint8_t> File(const std::string& header, int sectors, std::size_t extra = 0) {
  std::vector<std::uint8_t> file(header.begin(), header.end());
  // Counting starts at 1, so a sector from the file can't be mistaken for the zeros that stand for
  // an absent one.
  for (int i = 1; i <= sectors; ++i)
    file.insert(file.end(), kSector, static_cast<std::uint8_t>(i));
  file.insert(file.end(), extra, 0xEE);
  return file;
}

// 30 characters of padded magic and one closing byte, 31 in all; the cases cut it at 30 to drop or
// change that last byte.
const std::string kHeader = std::string("SCTRX-Saved Disk Image        ") + '\x1A';

TEST(WholeImage, SavedImagesAreKnownByTheirPaddedMagicAndHoldTheirWholeSectors) {
  // Only whole sectors count, so the 100 spare bytes are ignored. A file placed at sector 2845 has
  // room for 2880 - 2845 + 1 = 36 sectors, and its last four are dropped. The closing byte may
  // differ or be absent, but the padded magic must match exactly.
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    int firstSector;
    std::optional<int> sectors;  // nothing: not a saved image
  } cases[] = {
      {"ten sectors and a piece", File(kHeader, 10, 100), 1, 10},
      {"the magic alone, no end-of-text byte", File(kHeader.substr(0, 30), 0), 1, 0},
      {"another end-of-text byte", File(kHeader.substr(0, 30) + 'x', 2), 1, 2},
      {"placed at the end of the disk", File(kHeader, 40), 2845, 36},
      {"padding that is not spaces", File("SCTRX-Saved Disk ImageXXXXXXXX\x1A", 1), 1, {}},
      {"the magic in other letter case", File("sctrx-saved disk image        \x1A", 1), 1, {}},
      {"shorter than the magic", File("SCTRX-Saved", 0), 1, {}},
  };
  for (const auto& c : cases) {
    const std::optional<WholeImage> image = SavedImageOf(c.file, c.firstSector);
    ASSERT_EQ(image.has_value(), c.sectors.has_value()) << c.what;
    if (!image) continue;
    EXPECT_EQ(image->sectorsInFile, *c.sectors) << c.what;
    ASSERT_EQ(image->bytes.size(), 2880 * kSector) << c.what;
    for (int n = 1; n <= 2880; ++n) {
      // Turns a disk sector into its place in the file, both counted from 1: with firstSector
      // 2845, disk sector 2846 is the file's second.
      const int inFile = n - c.firstSector + 1;
      const std::uint8_t expected = image->Holds(n) ? static_cast<std::uint8_t>(inFile) : 0;
      ASSERT_EQ(image->bytes[(n - 1) * kSector], expected) << c.what << ", sector " << n;
      // Checking the last byte as well as the first shows data that is shifted within its sector.
      ASSERT_EQ(image->bytes[n * kSector - 1], expected) << c.what << ", sector " << n;
    }
    EXPECT_EQ(image->Holds(c.firstSector), *c.sectors > 0) << c.what;
    EXPECT_FALSE(image->Holds(c.firstSector - 1)) << c.what;
    // The sector just past the held ones; for the file placed at the end this is 2881, beyond the
    // disk itself.
    EXPECT_FALSE(image->Holds(c.firstSector + *c.sectors)) << c.what;
  }
}

TEST(WholeImage, SectorsTheFileLacksAreNotReadWhateverTheMapFileSays) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("whole_image_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string mapPath = (dir / "disk.sav.map").string();
  const std::optional<WholeImage> image = SavedImageOf(File(kHeader, 10));
  ASSERT_TRUE(image);

  // Without a map file: the file's own sectors read, the others not.
  MapFileContents map = ReadMapOf(*image, mapPath);
  EXPECT_EQ(map.result, MapRead::kMissing);
  MapCounts counts = CountStates(map.states);
  EXPECT_EQ(counts.read, 10);
  EXPECT_EQ(counts.notRead, 2870);

  // A map file that claims every sector read and sector 3 unreadable.
  SectorStates claimed = AllSectors(SectorState::kRead);
  // States are indexed by sector number, so entry 3 is sector 3.
  claimed[3] = SectorState::kUnreadable;
  ASSERT_TRUE(WriteMapFileText(mapPath, FormatMapFile(claimed, 0, MapProgress::kFinished)));
  map = ReadMapOf(*image, mapPath);
  EXPECT_EQ(map.result, MapRead::kRead);
  counts = CountStates(map.states);
  // The map's bad sector is taken over from the ten in the file, leaving nine read; its claim on
  // the other 2870 is ignored.
  EXPECT_EQ(counts.read, 9);
  EXPECT_EQ(counts.unreadable, 1);
  EXPECT_EQ(counts.notRead, 2870);
  EXPECT_EQ(map.states[3], SectorState::kUnreadable);
  // Sector 11 is the first that the file lacks.
  EXPECT_EQ(map.states[11], SectorState::kNotRead);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sx::disk
