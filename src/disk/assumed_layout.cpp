/*
 * Tries the candidate's FAT copies in order and accepts the layout at the first match; a copy
 * whose first sector cannot be read is skipped.
 */
#include "disk/assumed_layout.h"

namespace sx::disk {

std::optional<Layout> AssumedLayout(const Layout& candidate, SectorSource& source, int* copy) {
  for (int c = 0; c < candidate.fatCount; ++c) {
    const std::optional<SectorBytes> first = source.Sector(candidate.FirstFatSector(c));
    if (!first) continue;
    if ((*first)[0] == candidate.media && (*first)[1] == 0xFF && (*first)[2] == 0xFF) {
      if (copy) *copy = c;
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace sx::disk
