/*
 * Runs the disk image reader and writer against real files in a directory made for each test. A
 * save goes through CreateImageFile, WriteImageSectors and CloseImageFile and is then read back
 * raw; a load starts from bytes put on disk by the fixture and goes through OpenImageFile to the
 * size check, the FAT or the sectors. One ImageFile keeps the open file between calls, and the
 * sector buffer in SharedState carries the data.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "disk/fat.h"
#include "disk/image_file.h"
#include "engine/shared_state.h"

namespace sx::disk {
namespace {

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() /
          ("image_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    path = (dir / "SCTRX.SAV").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  std::vector<std::uint8_t> Read() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The 30 characters of the magic and the closing 0x1A make 31 bytes, so sector 1 starts at
  // offset 31.
  static std::vector<std::uint8_t> Header() {
    std::string magic = "SCTRX-Saved Disk Image        ";
    std::vector<std::uint8_t> bytes(magic.begin(), magic.end());
    bytes.push_back(0x1A);
    return bytes;
  }
  // A saved image of `sectors` sectors, sector n filled with n mod 256, with a FAT whose
  // entries for sectors 34 and 35 are 4087 and 3.
  static std::vector<std::uint8_t> SavedImage(int sectors) {
    std::vector<std::uint8_t> bytes = Header();
    for (int n = 1; n <= sectors; ++n)
      bytes.insert(bytes.end(), 512, std::uint8_t(n));
    engine::PerSector<int> fat{};
    fat[34] = 4087;
    fat[35] = 3;
    const FatImage image = PackFat(fat);
    // The FAT starts in sector 2, at offset 31 + 512 = 543. The second bound cuts it off where a
    // short image ends.
    for (int i = 0; i < kFatBytes && 31 + 512 + i < int(bytes.size()); ++i)
      bytes[31 + 512 + i] = image[i];
    return bytes;
  }
  std::filesystem::path dir;
  std::string path;
  engine::SharedState state;
  ImageFile file;
};

TEST_F(ImageFileTest, SaveWritesTheHeaderThenWholeTransfers) {
  ASSERT_EQ(file.CreateImageFile(path), 0);
  state.SectorBuffer.fill(0x42);
  EXPECT_TRUE(file.WriteImageSectors(state.SectorBuffer, 18));
  // The refused call must not disturb the file: 18 + 1 sectors are expected below, not 21.
  EXPECT_FALSE(
      file.WriteImageSectors(state.SectorBuffer, 2));  // not a transfer size: nothing written
  EXPECT_TRUE(file.WriteImageSectors(state.SectorBuffer, 1));
  file.CloseImageFile();
  const auto bytes = Read();
  ASSERT_EQ(bytes.size(), 31u + 19 * 512);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 31), Header());
  EXPECT_EQ(bytes[31], 0x42);
}

TEST_F(ImageFileTest, SaveOverALongerFileLeavesOnlyTheNewSave) {
  // The old file has 1474591 bytes and the new save only 1567, so creating must cut the old
  // contents off.
  Write(SavedImage(2880));
  ASSERT_EQ(file.CreateImageFile(path), 0);
  EXPECT_TRUE(file.WriteImageSectors(state.SectorBuffer, 3));
  file.CloseImageFile();
  EXPECT_EQ(Read().size(), 31u + 3 * 512);
}

TEST_F(ImageFileTest, CreateFailsBeforeWritingAnything) {
  const std::string missingDir = (dir / "no" / "SCTRX.SAV").string();
  EXPECT_EQ(file.CreateImageFile(missingDir), -1);
  EXPECT_FALSE(file.WriteImageSectors(state.SectorBuffer, 18));
  EXPECT_FALSE(std::filesystem::exists(missingDir));
  // Opening /dev/full succeeds and writing to it fails, so the error has to be noticed while the
  // header goes out, and the file closed again.
  EXPECT_EQ(file.CreateImageFile("/dev/full"), -1);  // the header cannot be written
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(ImageFileTest, OpenTestsTheMagic) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int result;
  };
  auto wrongEnd = SavedImage(36);
  // Index 30 is the 0x1A after the magic.
  wrongEnd[30] = 0x00;
  auto lowerCase = SavedImage(36);
  lowerCase[0] = 's';
  const Case cases[] = {
      {"a good file", SavedImage(36), 0},
      {"the 31st byte is not tested", wrongEnd, 0},
      {"magic differs in letter case", lowerCase, -2},
      {"shorter than the magic", {'S', 'C', 'T'}, -2},
      {"empty", {}, -1},
  };
  // The same ImageFile serves each case, so it is closed even after a failed open.
  for (const Case& c : cases) {
    Write(c.bytes);
    EXPECT_EQ(file.OpenImageFile(path), c.result) << c.what;
    file.CloseImageFile();
  }
  EXPECT_EQ(file.OpenImageFile((dir / "missing").string()), -1);
  EXPECT_EQ(file.OpenImageFile(dir.string()), -1);  // a directory
}

TEST_F(ImageFileTest, SizeChecks) {
  struct Case {
    std::int64_t length, header, unit, maximum;
    bool ok;
  };
  // 31 header bytes and 2880 sectors of 512: 31 + 1474560.
  const std::int64_t full = 1474591;
  // With a unit, the length after the header must be whole units: one byte more than full leaves a
  // remainder of 1. With a maximum, the length is only bounded: 80 * 18432 + 31 is exactly full,
  // 40 * 18432 + 31 is 737311.
  const Case cases[] = {
      {full, 31, 512, 0, true},
      {31 + 512 * 7, 31, 512, 0, true},
      {full + 1, 31, 512, 0, false},
      {30, 31, 512, 0, false},
      {full, 0, 0, 80 * 18432 + 31, true},
      {full + 1, 0, 0, 80 * 18432 + 31, false},
      {full, 0, 0, 40 * 18432 + 31, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = Header();
    bytes.resize(static_cast<std::size_t>(c.length), 0);
    Write(bytes);
    // The 30-byte case still holds the whole magic, so it opens and fails only in the size check.
    ASSERT_EQ(file.OpenImageFile(path), c.length >= 30 ? 0 : -2);
    EXPECT_EQ(file.CheckImageSize(c.header, c.unit, c.maximum), c.ok) << c.length;
    file.CloseImageFile();
  }
  EXPECT_FALSE(file.CheckImageSize(31, 512, 0));  // no file open
}

TEST_F(ImageFileTest, ReadImageFatThenSectorsFromTheFirst) {
  Write(SavedImage(2880));
  ASSERT_EQ(file.OpenImageFile(path), 0);
  engine::PerSector<int> fat{};
  EXPECT_TRUE(file.ReadImageFat(state.SectorBuffer, fat));
  EXPECT_EQ(fat[34], 4087);
  EXPECT_EQ(fat[35], 3);
  EXPECT_EQ(fat[36], 0);
  // SavedImage puts no entries in for sectors 1, 19 and 33; these values for the system area come
  // from the read itself.
  EXPECT_EQ(fat[1], 1);
  EXPECT_EQ(fat[19], 2);
  EXPECT_EQ(fat[33], 6);
  // Reading the FAT must not move the start of the data: the first transfer begins at sector 1 and
  // the next one follows at 19.
  EXPECT_TRUE(file.ReadImageSectors(state.SectorBuffer, 18));
  EXPECT_EQ(state.SectorBuffer[0], 1);
  EXPECT_EQ(state.SectorBuffer[17 * 512], 18);
  EXPECT_TRUE(file.ReadImageSectors(state.SectorBuffer, 18));
  EXPECT_EQ(state.SectorBuffer[0], 19);
}

TEST_F(ImageFileTest, ShortFileGivesNoStaleFatAndStopsReading) {
  // Four FAT sectors are 2048 bytes, or 1365 whole 12-bit entries: clusters 0 to 1364. Cluster 2
  // is sector 34, so the last whole entry belongs to sector 1396, and the loop below starts safely
  // past it at 1400.
  Write(SavedImage(5));  // the FAT is cut after four of its sectors
  ASSERT_EQ(file.OpenImageFile(path), 0);
  // Leftover 0xFF bytes would decode as used clusters if the part the file does not fill were not
  // cleared.
  state.SectorBuffer.fill(0xFF);
  engine::PerSector<int> fat{};
  EXPECT_FALSE(file.ReadImageFat(state.SectorBuffer, fat));
  EXPECT_EQ(fat[34], 4087);
  for (int s = 1400; s <= 2880; ++s)
    ASSERT_EQ(fat[s], 0) << s;  // beyond the file: free
  state.SectorBuffer.fill(0xEE);
  EXPECT_FALSE(file.ReadImageSectors(state.SectorBuffer, 9));
  EXPECT_EQ(state.SectorBuffer[0], 1);           // from the first sector on
  EXPECT_EQ(state.SectorBuffer[5 * 512], 0xEE);  // not read: keeps its contents
}

}  // namespace
}  // namespace sx::disk
