#include "support/fat_layout_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/engine_harness.h"

namespace sx::testing {
namespace {

std::string Quote(const std::string& path) {
  return "'" + path + "'";
}

std::string Run(const std::string& command) {
  std::string output;
  const int status = RunEngineCommand(command, &output);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes) {
  bytes.resize(kLayoutDiskBytes, 0);
  return bytes;
}

}  // namespace

// Subdirectories, long names, sizes of many clusters; the deleted file is on the disk only.
void WriteSourceTree(const std::string& root) {
  Run("mkdir -p " + Quote(root + "/DOCS/Old Letters"));
  auto file = [&](const std::string& name, std::size_t size, int seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 512 * 7 + seed) % 253);
    WriteEngineFile(root + "/" + name, bytes);
  };
  file("README.TXT", 700, 1);
  file("A rather long file name.data", 9000, 2);
  file("DOCS/REPORT.BIN", 40000, 3);
  file("DOCS/Old Letters/to a friend.txt", 1500, 4);
  file("DOCS/Old Letters/EMPTY.TXT", 0, 5);
}

// A disk made by `format` (IMG for the image), filled from the source tree by mtools, with a
// file copied and deleted before the last one so a hole of freed clusters lies among them.
std::vector<std::uint8_t> MakeFatDisk(const std::string& format, const std::string& tree) {
  EngineTempDir tmp;
  const std::string img = tmp.Path("disk.img");
  std::string command = format;
  command.replace(command.find("IMG"), 3, Quote(img));
  Run(command);
  const std::string m = "MTOOLS_SKIP_CHECK=1 ";
  const std::string i = " -i " + Quote(img) + " ";
  Run(m + "mcopy -s" + i + Quote(tree + "/README.TXT") + " " + Quote(tree + "/DOCS") + " ::");
  std::vector<std::uint8_t> scratch(5000, 0x5A);
  WriteEngineFile(tmp.Path("GONE.TMP"), scratch);
  Run(m + "mcopy" + i + Quote(tmp.Path("GONE.TMP")) + " ::");
  Run(m + "mcopy" + i + Quote(tree + "/A rather long file name.data") + " ::");
  Run(m + "mdel" + i + "::/GONE.TMP");
  return ReadEngineFile(img);
}

// Every file of the source tree is on the disk image, byte for byte (mcopy -s, cmp).
void ExpectFilesOn(const std::string& image, const std::string& tree, const std::string& what) {
  EngineTempDir out;
  Run("MTOOLS_SKIP_CHECK=1 mcopy -s -n -i " + Quote(image) + " ::/* " + Quote(out.Root()));
  std::string listing;
  RunEngineCommand("cd " + Quote(tree) + " && find . -type f", &listing);
  int files = 0;
  std::istringstream lines(listing);
  for (std::string name; std::getline(lines, name); ++files) {
    std::string diff;
    EXPECT_EQ(RunEngineCommand(
                  "cmp " + Quote(tree + "/" + name) + " " + Quote(out.Root() + "/" + name), &diff),
              0)
        << what << ": " << name << "\n"
        << diff;
  }
  EXPECT_EQ(files, 5) << what;
  std::string gone;
  EXPECT_NE(RunEngineCommand("test -e " + Quote(out.Root() + "/GONE.TMP"), &gone), 0) << what;
}

std::vector<RawCase> RawCases(const std::string& tree) {
  std::vector<RawCase> cases;
  EngineTempDir tmp;
  Run("tar -C " + Quote(tree) + " -cf " + Quote(tmp.Path("a.tar")) + " .");
  // The archive's first member is "./": its name's NULs stand where the sector size would.
  cases.push_back(
      {"a tar archive", Padded(ReadEngineFile(tmp.Path("a.tar"))), "bytes per sector is 0"});
  cases.push_back({"grub-rescue-floppy.img",
                   Padded(ReadEngineFile("/usr/lib/grub-rescue/grub-rescue-floppy.img")), nullptr});
  // A FAT16 parameter block (mkfs.fat makes none at this size): its type and a FAT of 16-bit
  // entries patched into a FAT12 disk that holds files.
  std::vector<std::uint8_t> fat16 = MakeFatDisk("mkfs.fat -C -i 12345678 IMG 1440", tree);
  std::copy_n("FAT16   ", 8, fat16.begin() + 54);
  fat16[22] = 12;
  cases.push_back({"a FAT16 boot sector", fat16, "file system type is FAT16"});
  std::vector<std::uint8_t> big = MakeFatDisk("mkfs.fat -C -i 12345678 IMG 1440", tree);
  big[11] = 0x00;
  big[12] = 0x04;  // 1024 bytes a sector
  cases.push_back({"a sector size of 1024", big, "bytes per sector is 1024"});
  std::vector<std::uint8_t> noise(kLayoutDiskBytes);
  std::uint32_t seed = 2024;
  for (auto& b : noise) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  cases.push_back({"random data", noise, "bytes per sector is 51148"});
  return cases;
}

}  // namespace sx::testing
