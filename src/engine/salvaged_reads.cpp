/*
 * Counts, for each sector and bit, how many failed reads had the bit set, and builds the likeliest
 * bytes from those counts. Add gathers the votes that Majority later weighs.
 */
#include "engine/salvaged_reads.h"

namespace sx::engine {

void SalvagedReads::Add(int sector, std::span<const std::uint8_t> bytes) {
  Votes& v = votes_[sector];
  // The first read fixes the size that later reads must match, and its bytes are kept to settle
  // ties.
  if (v.reads == 0) {
    v.first.assign(bytes.begin(), bytes.end());
    v.ones.assign(bytes.size() * 8, 0);
  }
  if (bytes.size() != v.first.size()) return;  // another sector size: not the same sector
  for (std::size_t bit = 0; bit < v.ones.size(); ++bit)
    v.ones[bit] += (bytes[bit / 8] >> (bit % 8)) & 1;
  ++v.reads;
}

int SalvagedReads::Reads(int sector) const {
  const auto it = votes_.find(sector);
  return it == votes_.end() ? 0 : it->second.reads;
}

std::vector<std::uint8_t> SalvagedReads::Majority(int sector) const {
  const auto it = votes_.find(sector);
  if (it == votes_.end()) return {};
  const Votes& v = it->second;
  std::vector<std::uint8_t> bytes(v.first);
  for (std::size_t bit = 0; bit < v.ones.size(); ++bit) {
    // Doubling avoids a fraction: 2 of 3 reads give 4 against 3, so the bit is set.
    const int ones = v.ones[bit] * 2;
    if (ones == v.reads) continue;  // a tie keeps the first read's bit
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    if (ones > v.reads)
      bytes[bit / 8] |= mask;
    else
      bytes[bit / 8] &= static_cast<std::uint8_t>(~mask);
  }
  return bytes;
}

std::vector<int> SalvagedReads::Sectors() const {
  std::vector<int> sectors;
  for (const auto& [n, v] : votes_)
    sectors.push_back(n);
  return sectors;
}

}  // namespace sx::engine
