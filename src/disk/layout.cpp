/*
 * Turns the raw bytes of a boot sector into a checked Layout, or into nothing at the first test
 * that fails. ReadLayout tests the length, sector size, disk size and media first, then copies the
 * remaining fields and tests them one by one, and only then calls the Layout methods that
 * calculate with them. That order matters, because ClusterCount divides by one of those fields.
 */
#include "disk/layout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace sx::disk {
namespace {

// Offsets in the boot sector's parameter block.
constexpr std::size_t kBytesPerSectorAt = 11;
constexpr std::size_t kSectorsPerClusterAt = 13;
constexpr std::size_t kReservedSectorsAt = 14;
constexpr std::size_t kFatCountAt = 16;
constexpr std::size_t kRootEntriesAt = 17;
constexpr std::size_t kTotalSectorsAt = 19;
constexpr std::size_t kMediaAt = 21;
constexpr std::size_t kSectorsPerFatAt = 22;
constexpr std::size_t kLargeTotalSectorsAt = 32;
constexpr std::size_t kExtendedSignatureAt = 38;
constexpr std::size_t kFileSystemTypeAt = 54;
constexpr std::size_t kFileSystemTypeLength = 8;
constexpr std::size_t kParameterBlockEnd = kFileSystemTypeAt + kFileSystemTypeLength;

constexpr int kMaxFat12Clusters = 4084;  // 4085 clusters or more make a FAT16
constexpr int kDirectoryEntryBytes = 32;

// Little-endian, as FAT stores its numbers: the bytes 40 0B give 0x0B40, which is 2880. The caller
// makes sure that at + 1 lies inside the span.
int Word(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}

std::uint32_t Long(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(Word(b, at)) | static_cast<std::uint32_t>(Word(b, at + 2))
                                                       << 16;
}

// 8 & 7 is 0 and passes, 6 & 5 is 4 and fails; 0 would pass the mask test, so it is excluded
// first.
bool IsPowerOfTwo(int v) {
  return v > 0 && (v & (v - 1)) == 0;
}

// 0xF0 and 0xF8..0xFF are the media descriptors FAT defines.
bool IsMediaDescriptor(int media) {
  return media == 0xF0 || media >= 0xF8;
}

// An extended parameter block that names a file system other than FAT12.
bool NamesAnotherFileSystem(std::span<const std::uint8_t> b) {
  const int signature = b[kExtendedSignatureAt];
  // Without one of these signatures the type field is not looked at, and the block counts as
  // naming nothing.
  if (signature != 0x28 && signature != 0x29) return false;
  constexpr std::array<std::string_view, 3> kOthers = {"FAT16", "FAT32", "exFAT"};
  const std::string_view type(reinterpret_cast<const char*>(b.data() + kFileSystemTypeAt),
                              kFileSystemTypeLength);
  return std::any_of(kOthers.begin(), kOthers.end(),
                     [&](std::string_view other) { return type.starts_with(other); });
}

}  // namespace

std::optional<Layout> ReadLayout(std::span<const std::uint8_t> b) {
  if (b.size() < kParameterBlockEnd) return std::nullopt;
  if (Word(b, kBytesPerSectorAt) != kSectorBytes) return std::nullopt;
  // A 16-bit count of 0 hands over to the 32-bit field.
  const std::uint32_t total =
      Word(b, kTotalSectorsAt) != 0 ? Word(b, kTotalSectorsAt) : Long(b, kLargeTotalSectorsAt);
  if (total != kDiskSectors) return std::nullopt;
  if (!IsMediaDescriptor(b[kMediaAt]) || NamesAnotherFileSystem(b)) return std::nullopt;

  Layout layout;
  layout.sectorsPerCluster = b[kSectorsPerClusterAt];
  layout.reservedSectors = Word(b, kReservedSectorsAt);
  layout.fatCount = b[kFatCountAt];
  layout.rootEntries = Word(b, kRootEntriesAt);
  layout.sectorsPerFat = Word(b, kSectorsPerFatAt);
  layout.media = b[kMediaAt];
  // This also refuses 0, by which ClusterCount would divide.
  if (!IsPowerOfTwo(layout.sectorsPerCluster)) return std::nullopt;
  if (layout.reservedSectors < 1) return std::nullopt;
  if (layout.fatCount < 1 || layout.fatCount > 2) return std::nullopt;
  // Sixteen 32-byte entries fill one sector, so the root directory takes whole sectors: 224
  // entries take 14.
  if (layout.rootEntries < 16 || layout.rootEntries % 16 != 0) return std::nullopt;
  if (layout.sectorsPerFat < 1) return std::nullopt;

  // Every area inside the disk, with room for at least one cluster. The sums stay far below
  // the int range: each field is at most 65535.
  const int systemSectors = layout.reservedSectors + layout.fatCount * layout.sectorsPerFat +
                            layout.rootEntries * kDirectoryEntryBytes / kSectorBytes;
  if (systemSectors + layout.sectorsPerCluster > kDiskSectors) return std::nullopt;

  const int clusters = layout.ClusterCount();
  if (clusters < 1 || clusters > kMaxFat12Clusters) return std::nullopt;
  // With one sector a cluster and two FATs of 9 sectors there are 2847 clusters, so entries
  // 0..2848 take 4274 bytes, or 9 sectors; a FAT of 8 sectors would be refused.
  if (layout.FatSectorsInUse() > layout.sectorsPerFat) return std::nullopt;
  return layout;
}

}  // namespace sx::disk
