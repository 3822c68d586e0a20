/*
 * Holds the constant table of disk formats and answers lookups by searching it for a format,
 * geometry, image size or size option. The texts that list sizes and names are built from the same
 * rows, so they follow the table's content and order. A static_assert checks each row's layout
 * against its geometry when the program is built.
 */
#include "disk/disk_format.h"

#include <array>

namespace sx::disk {
namespace {

// Layout fields: sectors a cluster, reserved sectors, FATs, sectors a FAT, root entries, media,
// the disk's sectors and bytes a sector.
constexpr Geometry kGeometry720{80, 2, 9, 512};
constexpr Geometry kGeometry1680{80, 2, 21, 512};
constexpr Geometry kGeometry2880{80, 2, 36, 512};

// The 1.44 MB row must stay second, because FactsOf falls back to index 1.
constexpr std::array<FormatFacts, 4> kFormatTable{{
    {DiskFormat::k720, "720 KB", 720, kGeometry720, 250, 1,
     Layout{2, 1, 2, 3, 112, 0xF9, kGeometry720.Sectors(), kGeometry720.sectorBytes}},
    {DiskFormat::k1440, "1.44 MB", 1440, kGeometry1440, 500, 1, kStandardLayout},
    {DiskFormat::k1680, "1.68 MB DMF", 1680, kGeometry1680, 500, 2,
     Layout{4, 1, 2, 3, 16, 0xF0, kGeometry1680.Sectors(), kGeometry1680.sectorBytes}},
    {DiskFormat::k2880, "2.88 MB", 2880, kGeometry2880, 1000, 1,
     Layout{2, 1, 2, 9, 240, 0xF0, kGeometry2880.Sectors(), kGeometry2880.sectorBytes}},
}};

// Every standard layout fits its own disk: its FAT holds an entry for every cluster.
constexpr bool LayoutsFit() {
  for (const FormatFacts& facts : kFormatTable) {
    const Layout& l = facts.standardLayout;
    if (l.diskSectors != facts.geometry.Sectors()) return false;
    // A FAT12 entry takes 12 bits, so two share three bytes, and entries 0 and 1 exist besides the
    // clusters. A last cluster of 714 means 715 entries, (3 * 715 + 1) / 2 = 1073 bytes rounded
    // up.
    if ((3 * (l.LastCluster() + 1) + 1) / 2 > l.FatBytes()) return false;
    if (facts.geometry.sectorsPerSide > kMaxSectorsPerSide) return false;
  }
  return true;
}
static_assert(LayoutsFit());

}  // namespace

std::span<const FormatFacts> Formats() {
  return kFormatTable;
}

// A value outside the enum gets the 1.44 MB row, so there is always a row to refer to. The
// reference points into the constant table and stays valid.
const FormatFacts& FactsOf(DiskFormat format) {
  for (const FormatFacts& facts : kFormatTable) {
    if (facts.format == format) return facts;
  }
  return kFormatTable[1];
}

std::optional<DiskFormat> FormatOfGeometry(const Geometry& geometry) {
  for (const FormatFacts& facts : kFormatTable) {
    if (facts.geometry == geometry) return facts.format;
  }
  return std::nullopt;
}

// The size must match exactly: 80 * 2 * 18 * 512 = 1474560 bytes is 1.44 MB, and one byte more is
// no format.
std::optional<DiskFormat> FormatOfImageBytes(std::int64_t bytes) {
  for (const FormatFacts& facts : kFormatTable) {
    if (facts.geometry.Bytes() == bytes) return facts.format;
  }
  return std::nullopt;
}

std::optional<Geometry> GeometryOfImageBytes(std::int64_t bytes) {
  if (const std::optional<DiskFormat> format = FormatOfImageBytes(bytes))
    return FactsOf(*format).geometry;
  return std::nullopt;
}

namespace {
// "a, b, c or d" over the formats.
template <typename Name>
std::string ListFormats(Name name) {
  std::string text;
  for (std::size_t i = 0; i < kFormatTable.size(); ++i) {
    // The conditional is evaluated before the +=. With four rows, the second and third get a comma
    // before them and the last gets "or".
    if (i > 0) text += i + 1 == kFormatTable.size() ? " or " : ", ";
    text += name(kFormatTable[i]);
  }
  return text;
}
}  // namespace

std::string KnownImageSizes() {
  return ListFormats(
             [](const FormatFacts& facts) { return std::to_string(facts.geometry.Bytes()); }) +
         " bytes";
}

std::string SizeOptionList(const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < kFormatTable.size(); ++i) {
    // A given separator goes into every gap, the last included; only a null one brings the commas
    // and the closing "or".
    if (i > 0) text += separator ? separator : i + 1 == kFormatTable.size() ? " or " : ", ";
    text += std::to_string(kFormatTable[i].sizeOption);
  }
  return text;
}

std::string KnownFormatNames() {
  return ListFormats([](const FormatFacts& facts) { return std::string(facts.name); });
}

std::optional<DiskFormat> FormatOfSizeOption(int size) {
  for (const FormatFacts& facts : kFormatTable) {
    if (facts.sizeOption == size) return facts.format;
  }
  return std::nullopt;
}

std::string DescribeFormat(DiskFormat format) {
  const FormatFacts& facts = FactsOf(format);
  return std::string(facts.name) + ", " + std::to_string(facts.geometry.sectorsPerSide) +
         " sectors a side";
}

// Goes by the whole geometry, so a disk that differs from a known format in any compared field is
// described by its sectors a side alone.
std::string DescribeGeometry(const Geometry& geometry) {
  if (const std::optional<DiskFormat> format = FormatOfGeometry(geometry)) {
    return DescribeFormat(*format);
  }
  return std::to_string(geometry.sectorsPerSide) + " sectors a side";
}

}  // namespace sx::disk
