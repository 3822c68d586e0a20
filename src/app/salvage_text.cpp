/*
 * Sorts a report's unreadable sectors by what the image holds in their place, zeros or salvaged
 * bytes, and records it both as data and as notes. Each salvaged sector gets its own note during
 * the pass; the zero ones are gathered and named together afterwards, with neighbours joined into
 * ranges.
 */
#include "app/salvage_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "disk/geometry.h"
#include "util/count_text.h"

namespace sx::batch {

namespace {

// "700, 702-705": sector numbers in order, runs joined.
std::string SectorRanges(const std::vector<int>& sectors) {
  std::string text;
  for (std::size_t i = 0; i < sectors.size();) {
    std::size_t end = i;
    // For 700, 702, 703, 704, 705 the first pass stops at once and gives "700"; the second runs on
    // to 705 and gives "702-705". Neighbours join only when the list is ascending.
    while (end + 1 < sectors.size() && sectors[end + 1] == sectors[end] + 1)
      ++end;
    if (!text.empty()) text += ", ";
    text += std::to_string(sectors[i]);
    if (end > i) text += "-" + std::to_string(sectors[end]);
    i = end + 1;
  }
  return text;
}

}  // namespace

void AddImageBytes(Report& report, std::span<const std::uint8_t> image,
                   const std::map<int, int>& salvagedReads) {
  const std::size_t kSector = disk::kImageGeometry.sectorBytes;
  std::vector<int> zeros;
  bool anySalvaged = false;
  for (const BadSector& b : report.badSectors) {
    if (b.status != BadStatus::kUnreadable) continue;
    const std::size_t at = std::size_t(b.sector - 1) * kSector;
    // A sector that does not lie wholly within the image gets neither an entry nor a note.
    if (at + kSector > image.size()) continue;
    const auto bytes = image.subspan(at, kSector);
    // The bytes decide before the read counts do: a sector salvaged as all zeros is still listed
    // as holding zeros.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v == 0; })) {
      report.imageBytes[b.sector] = SectorBytes{ImageBytes::kZeros, 0};
      zeros.push_back(b.sector);
      continue;
    }
    const auto known = salvagedReads.find(b.sector);
    const int reads = known == salvagedReads.end() ? 0 : known->second;
    report.imageBytes[b.sector] = SectorBytes{ImageBytes::kSalvaged, reads};
    anySalvaged = true;
    report.notes.push_back("sector " + std::to_string(b.sector) + ": salvaged" +
                           (reads > 0 ? " from " + util::Counted(reads, "read") : " bytes") +
                           ", CRC not confirmed");
  }
  // Without a salvaged sector every unreadable one holds zeros, as the map file's `-` says.
  if (anySalvaged && !zeros.empty())
    report.notes.push_back("unreadable " + std::string(zeros.size() == 1 ? "sector" : "sectors") +
                           " holding zeros: " + SectorRanges(zeros));
}

}  // namespace sx::batch
