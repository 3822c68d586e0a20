/*
 * Keeps one disk-sized buffer and a flag per sector, which tells whether that sector's bytes there
 * count.
 */
#include "engine/good_reads.h"

#include <algorithm>

#include "disk/layout.h"

namespace sx::engine {

void GoodReads::Note(const disk::Geometry& geometry, int first, int count,
                     std::span<const std::uint8_t> bytes) {
  // Offsets depend on the geometry, so the flags are cleared and the buffer is sized anew below.
  if (geometry != geometry_) {
    Forget();
    geometry_ = geometry;
    bytes_.clear();
  }
  const std::size_t sectorBytes = std::size_t(geometry.sectorBytes);
  if (bytes_.empty()) bytes_.resize(std::size_t(geometry.Bytes()));
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    const std::size_t from = std::size_t(i) * sectorBytes;
    // With 512-byte sectors, a count of 2 and 1000 bytes note only the first.
    if (!geometry.HoldsSector(n) || from + sectorBytes > bytes.size()) return;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), sectorBytes,
                bytes_.begin() + geometry.OffsetOfSector(n));
    read_[n] = true;
  }
}

// The old bytes stay in the buffer; only the flags go.
void GoodReads::Forget() {
  read_.fill(false);
}

// The view points into the buffer, so a later Note can change or invalidate it.
std::span<const std::uint8_t> GoodReads::Bytes(int n) const {
  return std::span<const std::uint8_t>(bytes_).subspan(std::size_t(geometry_.OffsetOfSector(n)),
                                                       std::size_t(geometry_.sectorBytes));
}

}  // namespace sx::engine
