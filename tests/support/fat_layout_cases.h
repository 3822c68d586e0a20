#pragma once
// The disks the layout tests run over: every FAT12 layout mkfs.fat and mformat make of a
// 1.44 MB disk, filled by mtools from one source tree (subdirectories, long names, a deleted
// file), and disks with no FAT12 file system at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sx::testing {

inline constexpr std::size_t kLayoutDiskBytes = 1474560;

struct FatCase {
  const char* format;
};

inline constexpr FatCase kFatCases[] = {
    {"mkfs.fat -C -i 12345678 IMG 1440"},
    {"mkfs.fat -C -i 12345678 -s 2 IMG 1440"},
    {"mkfs.fat -C -i 12345678 -f 1 IMG 1440"},
    {"mkfs.fat -C -i 12345678 -r 112 IMG 1440"},
    {"mkfs.fat -C -i 12345678 -R 4 IMG 1440"},
    {"mkfs.fat -C -i 12345678 -s 4 -f 1 -r 64 -R 2 IMG 1440"},
    {"mformat -C -f 1440 -N 12345678 -c 2 -i IMG ::"},
    {"mformat -C -f 1440 -N 12345678 -r 7 -i IMG ::"},
};

// The files every FAT disk of the table holds, written under `root`.
void WriteSourceTree(const std::string& root);
// A disk made by `format` (IMG for the image), filled from the source tree, with a hole of
// freed clusters among its files.
std::vector<std::uint8_t> MakeFatDisk(const std::string& format, const std::string& tree);
// Every file of the source tree is on the disk image, byte for byte (mcopy -s, cmp).
void ExpectFilesOn(const std::string& image, const std::string& tree, const std::string& what);

struct RawCase {
  const char* what;
  std::vector<std::uint8_t> disk;
  // Why its boot sector is no FAT12 layout, in the program's words; none for the grub floppy,
  // whose boot code stands where the parameter block would (its numbers are the package's).
  const char* reason;
};
// Disks with no FAT12 file system the program knows: a tar archive of the tree, the grub
// rescue floppy, a FAT16 and a 1024-byte-sector boot sector, random data; each 1.44 MB.
std::vector<RawCase> RawCases(const std::string& tree);

}  // namespace sx::testing
