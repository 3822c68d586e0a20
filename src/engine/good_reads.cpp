#include "engine/good_reads.h"

#include <algorithm>

#include "disk/layout.h"

namespace sx::engine {

void GoodReads::Note(int first, int count, std::span<const std::uint8_t> bytes) {
  if (bytes_.empty()) bytes_.resize(std::size_t{disk::kDiskSectors} * disk::kSectorBytes);
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    const std::size_t from = std::size_t(i) * disk::kSectorBytes;
    if (n < 1 || n > disk::kDiskSectors || from + disk::kSectorBytes > bytes.size()) return;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), disk::kSectorBytes,
                bytes_.begin() + static_cast<std::ptrdiff_t>(n - 1) * disk::kSectorBytes);
    read_[n] = true;
  }
}

void GoodReads::Forget() {
  read_.fill(false);
}

std::span<const std::uint8_t> GoodReads::Bytes(int n) const {
  return std::span<const std::uint8_t>(bytes_).subspan(std::size_t(n - 1) * disk::kSectorBytes,
                                                       disk::kSectorBytes);
}

}  // namespace sx::engine
