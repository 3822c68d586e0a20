// The layout reader over arbitrary boot sectors: an accepted layout keeps every rule it was
// validated by, its areas follow one another inside the disk, and the sector / cluster
// conversions agree with each other for every sector.
#include <cstdint>
#include <optional>
#include <string>

#include "disk/layout.h"
#include "support.h"

namespace {
using sx::disk::Layout;

void CheckAreas(const Layout& l) {
  SX_FUZZ_CHECK(l.sectorsPerCluster >= 1 && l.sectorsPerCluster <= 128);
  SX_FUZZ_CHECK((l.sectorsPerCluster & (l.sectorsPerCluster - 1)) == 0);
  SX_FUZZ_CHECK(l.reservedSectors >= 1);
  SX_FUZZ_CHECK(l.fatCount == 1 || l.fatCount == 2);
  SX_FUZZ_CHECK(l.rootEntries >= 16 && l.rootEntries % 16 == 0);
  SX_FUZZ_CHECK(l.FirstFatSector(0) == l.reservedSectors + 1);
  SX_FUZZ_CHECK(l.FirstRootSector() == l.FirstFatSector(0) + l.fatCount * l.sectorsPerFat);
  SX_FUZZ_CHECK(l.FirstDataSector() == l.FirstRootSector() + l.RootSectors());
  SX_FUZZ_CHECK(l.FirstSectorOfCluster(l.LastCluster()) + l.sectorsPerCluster - 1 <=
                sx::disk::kGeometry1440.Sectors());
  SX_FUZZ_CHECK(l.ClusterCount() >= 1 && l.ClusterCount() <= 4084);
  SX_FUZZ_CHECK(3 * (l.LastCluster() + 1) <= 2 * l.FatBytes() + 1);  // 1.5 bytes an entry

  int previous = 0;
  for (int n = 1; n <= sx::disk::kGeometry1440.Sectors(); ++n) {
    const int cluster = l.ClusterOfSector(n);
    if (n < l.FirstDataSector()) {
      SX_FUZZ_CHECK(cluster == 0);
      continue;
    }
    if (cluster == 0) {  // only the sectors after the last whole cluster
      SX_FUZZ_CHECK(n >= l.FirstSectorOfCluster(l.LastCluster()) + l.sectorsPerCluster);
      continue;
    }
    SX_FUZZ_CHECK(cluster >= 2 && cluster <= l.LastCluster());
    SX_FUZZ_CHECK(cluster == previous || cluster == previous + 1 || previous == 0);
    SX_FUZZ_CHECK(n >= l.FirstSectorOfCluster(cluster) &&
                  n < l.FirstSectorOfCluster(cluster) + l.sectorsPerCluster);
    previous = cluster;
  }
  SX_FUZZ_CHECK(previous == l.LastCluster());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bootSector(data, size);
  std::string why;
  const std::optional<Layout> layout =
      sx::disk::ReadLayout(bootSector, sx::disk::kGeometry1440, &why);
  // A refusal always says why; a layout read leaves the reason alone.
  SX_FUZZ_CHECK(layout.has_value() == why.empty());
  SX_FUZZ_CHECK(sx::disk::ReadLayout(bootSector, sx::disk::kGeometry1440) == layout);
  if (!layout) return 0;
  SX_FUZZ_CHECK(size >= 62);
  SX_FUZZ_CHECK((data[11] | data[12] << 8) == sx::disk::kGeometry1440.sectorBytes);
  CheckAreas(*layout);
  return 0;
}
