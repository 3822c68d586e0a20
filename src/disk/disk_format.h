#pragma once
// The 3.5-inch PC disk formats the program knows: 720 KB double density, 1.44 MB high density,
// DMF 1.68 MB and 2.88 MB extra density. Each is a geometry, the data rate a drive reads it at,
// the FAT12 layout the program writes when it formats one, and the interleave of its format.
// This table is the one place that spells out a format's numbers.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "disk/geometry.h"
#include "disk/layout.h"

namespace sx::disk {

enum class DiskFormat { k720, k1440, k1680, k2880 };

struct FormatFacts {
  DiskFormat format;
  const char* name;  // "720 KB", "1.44 MB", "1.68 MB DMF", "2.88 MB"
  int sizeOption;    // what `--size` calls it: 720, 1440, 1680, 2880
  Geometry geometry;
  int rateKbps;    // the data rate of the medium: 250, 500 or 1000 kbit/s
  int interleave;  // 1 for a plain track; DMF tracks are formatted 2:1
  Layout standardLayout;
};

// The four formats, in order of size.
std::span<const FormatFacts> Formats();

const FormatFacts& FactsOf(DiskFormat format);
// The format of this geometry; nothing for a geometry no format has.
std::optional<DiskFormat> FormatOfGeometry(const Geometry& geometry);
// The format a raw image of this many bytes holds; nothing for any other size.
std::optional<DiskFormat> FormatOfImageBytes(std::int64_t bytes);
// The format `--size N` names; nothing for any other number.
std::optional<DiskFormat> FormatOfSizeOption(int size);

// The geometry a raw image of this many bytes holds; nothing for any other size.
std::optional<Geometry> GeometryOfImageBytes(std::int64_t bytes);
// The sizes and names of the formats for a refusal: "737280, 1474560, 1720320 or 2949120
// bytes" and "720 KB, 1.44 MB, 1.68 MB DMF or 2.88 MB".
std::string KnownImageSizes();
std::string KnownFormatNames();
// What `--size` takes: "720, 1440, 1680 or 2880", or with `separator` between every two:
// "720|1440|1680|2880".
std::string SizeOptionList(const char* separator = nullptr);

// How the summary and reports name the disk: "720 KB, 9 sectors a side".
std::string DescribeFormat(DiskFormat format);
// The same for any geometry: a known format's words, else "N sectors a side".
std::string DescribeGeometry(const Geometry& geometry);

}  // namespace sx::disk
