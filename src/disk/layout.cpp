/*
 * Decides whether a boot sector describes a FAT12 disk of the given geometry and, if so, returns
 * its layout. ReadLayout tests the identifying fields first, then copies the rest into a Layout
 * and checks each value, and last checks how the areas fit together. The first test that fails
 * ends the work with a reason in words, which NoLayoutNote can wrap for display.
 */
#include "disk/layout.h"

#include <algorithm>
#include <array>
#include <string>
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

// Fields are little-endian: bytes 00 02 give 0x0200, or 512. The caller makes sure that both bytes
// exist.
int Word(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}

// The halves are made unsigned before the shift, so a high half of 0x8000 or more does not run
// into a sign bit.
std::uint32_t Long(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(Word(b, at)) | static_cast<std::uint32_t>(Word(b, at + 2))
                                                       << 16;
}

bool IsPowerOfTwo(int v) {
  // Clearing the lowest set bit leaves 0 only for a power of two: 4 & 3 is 0, but 6 & 5 is 4. The
  // first test keeps out 0.
  return v > 0 && (v & (v - 1)) == 0;
}

// 0xF0 and 0xF8..0xFF are the media descriptors FAT defines.
bool IsMediaDescriptor(int media) {
  return media == 0xF0 || media >= 0xF8;
}

// The file system other than FAT12 an extended parameter block names, if any.
std::optional<std::string_view> OtherFileSystemNamed(std::span<const std::uint8_t> b) {
  const int signature = b[kExtendedSignatureAt];
  // Without one of these signatures the type text is not consulted at all.
  if (signature != 0x28 && signature != 0x29) return std::nullopt;
  constexpr std::array<std::string_view, 3> kOthers = {"FAT16", "FAT32", "exFAT"};
  const std::string_view type(reinterpret_cast<const char*>(b.data() + kFileSystemTypeAt),
                              kFileSystemTypeLength);
  // Compares only the start of the field, so trailing padding does not matter. Text that matches
  // none of the names is not a reason to refuse the disk.
  const auto named = std::find_if(kOthers.begin(), kOthers.end(),
                                  [&](std::string_view other) { return type.starts_with(other); });
  if (named == kOthers.end()) return std::nullopt;
  return *named;
}

// "0x12": a byte as the boot sector's documentation writes it.
std::string Hex(int byte) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4 & 0xF] + kDigits[byte & 0xF];
}

}  // namespace

std::string NoLayoutNote(const std::string& why) {
  return "(boot sector: " + why + ")";
}

std::optional<Layout> ReadLayout(std::span<const std::uint8_t> b, const Geometry& geometry,
                                 std::string* why) {
  // Every refusal goes through here, so a caller that passes no `why` simply gets no reason.
  const auto refuse = [why](const std::string& reason) -> std::optional<Layout> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const auto number = [](auto v) { return std::to_string(v); };
  // Must stay the first test: the fields below are read at fixed offsets without further checks,
  // up to byte 61 (54 + 8 - 1).
  if (b.size() < kParameterBlockEnd)
    return refuse("only " + number(b.size()) + " bytes, shorter than the parameter block");
  if (Word(b, kBytesPerSectorAt) != geometry.sectorBytes)
    return refuse("bytes per sector is " + number(Word(b, kBytesPerSectorAt)));
  // The 16-bit total wins unless it is 0; then the 32-bit field holds the count. A disk of 2880
  // sectors fits the short one.
  const std::uint32_t total =
      Word(b, kTotalSectorsAt) != 0 ? Word(b, kTotalSectorsAt) : Long(b, kLargeTotalSectorsAt);
  if (total != static_cast<std::uint32_t>(geometry.Sectors()))
    return refuse("total sectors is " + number(total) + ", not " + number(geometry.Sectors()));
  if (!IsMediaDescriptor(b[kMediaAt])) return refuse("media descriptor is " + Hex(b[kMediaAt]));
  if (const std::optional<std::string_view> other = OtherFileSystemNamed(b))
    return refuse("file system type is " + std::string(*other));

  Layout layout;
  layout.diskSectors = geometry.Sectors();
  layout.sectorBytes = geometry.sectorBytes;
  layout.diskSectors = geometry.Sectors();
  layout.sectorBytes = geometry.sectorBytes;
  layout.sectorsPerCluster = b[kSectorsPerClusterAt];
  layout.reservedSectors = Word(b, kReservedSectorsAt);
  layout.fatCount = b[kFatCountAt];
  layout.rootEntries = Word(b, kRootEntriesAt);
  layout.sectorsPerFat = Word(b, kSectorsPerFatAt);
  layout.media = b[kMediaAt];
  if (!IsPowerOfTwo(layout.sectorsPerCluster))
    return refuse("sectors per cluster is " + number(layout.sectorsPerCluster));
  if (layout.reservedSectors < 1) return refuse("reserved sectors is 0");
  if (layout.fatCount < 1 || layout.fatCount > 2)
    return refuse("number of FATs is " + number(layout.fatCount));
  // Sixteen entries of 32 bytes fill one 512-byte sector, so the directory ends on a sector
  // boundary: 224 entries take 14 sectors.
  if (layout.rootEntries < 16 || layout.rootEntries % 16 != 0)
    return refuse("root directory of " + number(layout.rootEntries) + " entries" +
                  (layout.rootEntries > 0 ? ", not a multiple of 16" : ""));
  if (layout.sectorsPerFat < 1) return refuse("sectors per FAT is 0");

  // Every area inside the disk, with room for at least one cluster. The sums stay far below
  // the int range: each field is at most 65535.
  const int systemSectors = layout.reservedSectors + layout.fatCount * layout.sectorsPerFat +
                            layout.rootEntries * kDirectoryEntryBytes / geometry.sectorBytes;
  // With 1 reserved sector, 2 FATs of 9 and 224 root entries the system area is 1 + 18 + 14 = 33
  // sectors, leaving 2847 of 2880 for clusters.
  if (systemSectors + layout.sectorsPerCluster > geometry.Sectors() || layout.ClusterCount() < 1)
    return refuse("system area of " + number(systemSectors) +
                  " sectors leaves no room for a cluster");

  const int clusters = layout.ClusterCount();
  if (clusters > kMaxFat12Clusters)
    return refuse(number(clusters) + " clusters, more than FAT12 holds");
  // The table must reach the last cluster: 2847 clusters plus the 2 reserved entries make 2849
  // entries of 12 bits, 4274 bytes, which need 9 sectors of 512.
  if (layout.FatSectorsInUse() > layout.sectorsPerFat)
    return refuse("FAT of " + number(layout.sectorsPerFat) + " sectors, too small for " +
                  number(clusters) + " clusters");
  return layout;
}

}  // namespace sx::disk
