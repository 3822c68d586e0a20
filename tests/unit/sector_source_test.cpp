// The image sector source and the conditions a map file gives.
#include "disk/sector_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace sx::disk {
namespace {

TEST(SectorSource, ImageSectorsAreAvailableOnlyWholeInRangeAndReadGood) {
  // Three whole sectors and 100 bytes of a fourth: sector 4 has some bytes, yet it must be refused
  // like the sectors out of range. Each byte holds its sector's number, so the first and last byte
  // show where a returned sector begins and ends.
  std::vector<std::uint8_t> image(3 * disk::kGeometry1440.sectorBytes + 100);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = std::uint8_t(i / disk::kGeometry1440.sectorBytes + 1);
  ImageSectorSource whole(image);
  for (const int sector : {1, 2, 3}) {
    const auto bytes = whole.Sector(sector);
    ASSERT_TRUE(bytes) << sector;
    EXPECT_EQ((*bytes)[0], sector);
    EXPECT_EQ((*bytes)[disk::kGeometry1440.sectorBytes - 1], sector);
  }
  for (const int sector : {0, 4, -1, disk::kGeometry1440.Sectors() + 1})
    EXPECT_FALSE(whole.Sector(sector));

  SectorConditions conditions;
  // The array is indexed by sector number, so entries 1 and 3 hide sectors whose bytes are present
  // in the image.
  conditions.fill(SectorCondition::kRead);
  conditions[1] = SectorCondition::kNotRead;
  conditions[3] = SectorCondition::kUnreadable;
  ImageSectorSource mapped(image, &conditions);
  EXPECT_FALSE(mapped.Sector(1));
  EXPECT_TRUE(mapped.Sector(2));
  EXPECT_FALSE(mapped.Sector(3));
}

TEST(SectorSource, MapFileStatesBecomeConditions) {
  // Ranges are byte offsets: 0x400 is 1024, where sector 3 starts, and 0x100 covers 256 of its 512
  // bytes. The last sector is in no range and counts as not read.
  const auto states = ParseMapFile(
      "0x00000400 ? 1\n"
      "0x00000000 0x00000200 +\n"
      "0x00000200 0x00000200 -\n"
      "0x00000400 0x00000100 +\n");
  ASSERT_TRUE(states);
  const SectorConditions conditions = ConditionsOf(*states);
  EXPECT_EQ(conditions[1], SectorCondition::kRead);
  EXPECT_EQ(conditions[2], SectorCondition::kUnreadable);
  EXPECT_EQ(conditions[3], SectorCondition::kNotRead);  // half read
  EXPECT_EQ(conditions[disk::kGeometry1440.Sectors()], SectorCondition::kNotRead);
}

}  // namespace
}  // namespace sx::disk
