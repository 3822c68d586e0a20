// The directory walk and the damage report over arbitrary disks: the input is a bitmap of the
// sectors that can be read (360 bytes, bit n of byte n / 8 for sector n + 1; missing bytes mean
// readable), then the disk from sector 1 (cut or zero-padded). The layout is the boot sector's
// when it declares a valid one, else the standard one. The walk must end, give every sector to
// one entry at most, stay inside the data area, and keep each chain's account consistent.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "disk/damage_report.h"
#include "disk/directory_walk.h"
#include "disk/layout.h"
#include "support.h"

namespace {

using namespace sx::disk;

constexpr std::size_t kBitmapBytes = sx::disk::kGeometry1440.Sectors() / 8;

bool PrintablePart(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SectorConditions conditions;
  for (int n = 0; n < sx::disk::kGeometry1440.Sectors(); ++n) {
    const std::size_t byte = std::size_t(n) / 8;
    const bool readable = byte >= size || (data[byte] >> (n % 8) & 1);
    conditions[n + 1] = readable
                            ? SectorCondition::kRead
                            : (n % 2 ? SectorCondition::kUnreadable : SectorCondition::kNotRead);
  }
  std::vector<std::uint8_t> image(std::size_t(sx::disk::kGeometry1440.Bytes()), 0);
  if (size > kBitmapBytes)
    std::copy_n(data + kBitmapBytes, std::min<std::size_t>(size - kBitmapBytes, image.size()),
                image.begin());
  const Layout layout = ReadLayout(std::span(image).first(sx::disk::kGeometry1440.sectorBytes),
                                   sx::disk::kGeometry1440)
                            .value_or(kStandardLayout);

  ImageSectorSource source(image, &conditions);
  const DirectoryWalk walk = WalkDirectories(layout, source);
  SX_FUZZ_CHECK(!walk.entries.empty() && walk.entries[0].directory);

  std::vector<int> owner(sx::disk::kGeometry1440.Sectors() + 1, -1);
  for (std::size_t i = 0; i < walk.entries.size(); ++i) {
    const WalkedEntry& entry = walk.entries[i];
    if (i > 0) {
      SX_FUZZ_CHECK(entry.parent >= 0 && std::size_t(entry.parent) < i);
      SX_FUZZ_CHECK(walk.entries[entry.parent].directory);
      SX_FUZZ_CHECK(PrintablePart(entry.name));
    }
    for (const int sector : entry.sectors) {
      const bool inArea =
          i == 0 ? sector >= layout.FirstRootSector() && sector < layout.FirstDataSector()
                 : layout.ClusterOfSector(sector) >= 2;
      SX_FUZZ_CHECK(inArea);
      SX_FUZZ_CHECK(owner[sector] < 0);
      owner[sector] = int(i);
    }
    if (i > 0 && !entry.directory) {
      SX_FUZZ_CHECK(entry.knownBytes >= 0 && entry.knownBytes <= entry.size);
      SX_FUZZ_CHECK(std::int64_t(entry.sectors.size()) ==
                    (entry.knownBytes + sx::disk::kGeometry1440.sectorBytes - 1) /
                        sx::disk::kGeometry1440.sectorBytes);
      SX_FUZZ_CHECK(entry.chain != ChainEnd::kComplete || entry.knownBytes == entry.size);
    }
  }
  for (const UnknownEntries& unknown : walk.unknownEntries) {
    SX_FUZZ_CHECK(unknown.directory >= 0 && std::size_t(unknown.directory) < walk.entries.size());
    SX_FUZZ_CHECK(walk.entries[unknown.directory].directory);
    SX_FUZZ_CHECK(unknown.sector == 0 || conditions[unknown.sector] != SectorCondition::kRead);
  }

  const DamageReport damage = AnalyseDamage(walk, conditions);
  for (const DamagedFile& file : damage.files) {
    std::int64_t previousEnd = -1;
    for (const ByteRange& range : file.lostRanges) {
      SX_FUZZ_CHECK(range.first > previousEnd && range.first < range.end);
      SX_FUZZ_CHECK(range.end <= file.size);
      previousEnd = range.end;
    }
    SX_FUZZ_CHECK(!file.lostRanges.empty() || file.chain == ChainEnd::kFatUnknown);
  }
  SX_FUZZ_CHECK(!DescribeDamage(damage, conditions).empty() || damage.Empty());
  return 0;
}
