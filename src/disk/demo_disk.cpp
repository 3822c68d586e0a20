/*
 * Builds a complete floppy image in memory with three generated files, and the text of a fault
 * plan to go with it. BuildDemoDisk places the files one after another from the first data sector,
 * filling the FAT and the root directory in the same pass, and packs the finished table into both
 * FAT copies at the end. The file contents, dates and serial value are fixed rather than taken
 * from the clock. DemoFaultPlan has to stay in step with the readme text, which tells the user how
 * many bad and weak sectors to expect.
 */
#include "disk/demo_disk.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "disk/boot_sector.h"
#include "disk/fat.h"
#include "disk/sector_map.h"

namespace sx::demo {

namespace {

using disk::kEndOfChain;
using disk::kStandardLayout;
using disk::PerSector;

constexpr std::uint32_t kDemoSerialTick = 0x19990401u;
constexpr int kFirstDataSector = kStandardLayout.FirstDataSector();  // cluster 2

// Directory time and date of every file: 2000-01-01 12:00:00.
constexpr std::uint16_t kFileTime = 12 << 11;
// The year since 1980 sits above bit 9, the month above bit 5 and the day below: 20 * 512 + 32 + 1
// = 0x2821. The time above likewise holds the hour from bit 11 up, giving 0x6000.
constexpr std::uint16_t kFileDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

struct DemoFile {
  const char* name83;  // 11 characters, blank padded
  std::vector<std::uint8_t> bytes;
};

// Copies the characters without a terminator, so the vector's size is exactly the file size
// written to the directory.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> ReadmeText() {
  return Bytes(
      "SECTORIX DEMO DISK\r\n"
      "==================\r\n"
      "\r\n"
      "This diskette lives in a simulated drive. It holds three files and,\r\n"
      "like many old disks, a few surprises: two sectors that can no longer be\r\n"
      "read, and one weak sector that reads only after several attempts.\r\n"
      "\r\n"
      "Try SCAN to find them, RECOVER to save every readable sector into an\r\n"
      "image file, EDIT to look at one track side at a time, and FORMAT to\r\n"
      "start again with an empty disk.\r\n");
}

std::vector<std::uint8_t> DiskLogText() {
  std::string text = "DISK LOG\r\n\r\n";
  for (int day = 1; day <= 120; ++day) {
    // The numbers only need to vary from line to line: the first stays within 100-999 and the
    // second within 0-79. Day 30 gives 310 KB and 70 tracks.
    text += "Day " + std::to_string(day) + ": copied " + std::to_string(day * 37 % 900 + 100) +
            " KB of notes, checked " + std::to_string(day * 13 % 80) + " tracks, all well.\r\n";
  }
  return Bytes(text);
}

// A 64 x 48 24-bit bottom-up BMP of a diskette: dark shell, metal shutter, paper label.
std::vector<std::uint8_t> FloppyPicture() {
  // A BMP row must be a multiple of 4 bytes; 64 * 3 = 192 already is, so no padding is written.
  // Another width may need it.
  constexpr int kW = 64, kH = 48, kRow = kW * 3;
  std::vector<std::uint8_t> bmp(54 + kRow * kH, 0);
  auto put16 = [&](int at, int v) {
    bmp[at] = static_cast<std::uint8_t>(v);
    bmp[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](int at, int v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, (v >> 16) & 0xFFFF);
  };
  // The 14-byte file header and the 40-byte info header make up the 54 bytes before the pixels.
  // Fields not set here stay 0, which for the compression field means uncompressed.
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<int>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kW);
  put32(22, kH);
  put16(26, 1);
  put16(28, 24);
  put32(34, kRow * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      int r = 255, g = 255, b = 255;  // background
      // The last term cuts the upper right corner (x 52-55, y 2-5). The later shapes are painted
      // over the shell, so the order of these tests matters.
      bool shell = x >= 8 && x < 56 && y >= 2 && y < 46 && !(x >= 52 && y < 6);
      if (shell) r = 0x18, g = 0x28, b = 0x40;
      if (shell && x >= 20 && x < 44 && y >= 2 && y < 16) r = g = b = 0xB8;  // shutter
      if (shell && x >= 34 && x < 40 && y >= 4 && y < 14) r = g = b = 0x30;  // its slot
      if (shell && x >= 14 && x < 50 && y >= 24 && y < 44) r = 0xF4, g = 0xEE, b = 0xD8;  // label
      if (shell && x >= 17 && x < 47 && y >= 28 && y < 42 && (y - 28) % 4 == 0)
        r = 0x30, g = 0x60, b = 0xC0;  // lines on the label
      // Rows are stored from the bottom up: the top row, y = 0, goes last, at 54 + 47 * 192 =
      // 9078. Within a pixel the order is blue, green, red.
      std::size_t at = 54 + static_cast<std::size_t>(kH - 1 - y) * kRow + x * 3;
      bmp[at] = static_cast<std::uint8_t>(b);
      bmp[at + 1] = static_cast<std::uint8_t>(g);
      bmp[at + 2] = static_cast<std::uint8_t>(r);
    }
  }
  return bmp;
}

// Stores the low byte first, the byte order of FAT directory fields.
void Put16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::vector<std::uint8_t> BuildDemoDisk() {
  const disk::Geometry& g = disk::kImageGeometry;
  // The zero fill does real work: it leaves unused root entries marked as the end of the directory
  // and pads the last sector of each file.
  std::vector<std::uint8_t> disk(static_cast<std::size_t>(g.Bytes()), 0);
  auto sectorAt = [&](int n) { return disk.data() + g.OffsetOfSector(n); };

  disk::BootSector boot = disk::BuildBootSector(kDemoSerialTick);
  std::copy(boot.begin(), boot.end(), sectorAt(1));

  std::vector<DemoFile> files = {{"README  TXT", ReadmeText()},
                                 {"DISKLOG TXT", DiskLogText()},
                                 {"FLOPPY  BMP", FloppyPicture()}};
  // Indexed by disk sector number, while the values stored are cluster numbers.
  PerSector<int> fat{};
  int nextSector = kFirstDataSector;
  std::uint8_t* entry = sectorAt(kStandardLayout.FirstRootSector());
  for (const DemoFile& f : files) {
    const std::size_t sectorBytes = std::size_t(g.sectorBytes);
    // Rounds up to whole sectors: with 512-byte sectors the 9270-byte picture takes 19.
    int sectors = static_cast<int>((f.bytes.size() + sectorBytes - 1) / sectorBytes);
    int first = nextSector;
    for (int i = 0; i < sectors; ++i) {
      int n = first + i;
      // Each cluster is one sector, and the first data sector is cluster 2, so subtracting this
      // constant turns a sector into its cluster.
      int cluster = n - (kFirstDataSector - 2);
      // Each sector links to the next and the last one ends the chain: three sectors from cluster
      // 2 hold 3, 4 and the end mark.
      fat[n] = i + 1 < sectors ? cluster + 1 : kEndOfChain;
    }
    std::memcpy(sectorAt(first), f.bytes.data(), f.bytes.size());
    // Exactly 11 bytes are copied without the terminator, so a name literal must not be shorter
    // than that.
    std::memcpy(entry, f.name83, 11);
    entry[11] = 0x20;  // archive
    Put16(entry + 22, kFileTime);
    Put16(entry + 24, kFileDate);
    Put16(entry + 26, first - (kFirstDataSector - 2));
    std::uint32_t size = static_cast<std::uint32_t>(f.bytes.size());
    Put16(entry + 28, static_cast<int>(size & 0xFFFF));
    Put16(entry + 30, static_cast<int>(size >> 16));
    entry += 32;
    nextSector += sectors;
  }
  disk::FatImage fatImage = disk::PackFat(fat);
  // Both copies come from the same packed table, so they agree byte for byte.
  std::copy(fatImage.begin(), fatImage.end(), sectorAt(kStandardLayout.FirstFatSector(0)));
  std::copy(fatImage.begin(), fatImage.end(), sectorAt(kStandardLayout.FirstFatSector(1)));
  return disk;
}

// Returns one entry per line: the weak sector with its value 4, then the two bad sectors.
std::string DemoFaultPlan() {
  return "# the demo disk's worn places\n"
         "weak " +
         std::to_string(kWeakSector) +
         " 4\n"
         "bad " +
         std::to_string(kBadUsedSector) +
         "\n"
         "bad " +
         std::to_string(kBadFreeSector) + "\n";
}

}  // namespace sx::demo
