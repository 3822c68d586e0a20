#pragma once
// What failed reads of a sector handed over where its data field came through with a CRC error
// (disk::ReadStop::FailedSectorData), and the bitwise majority of those bytes: a sector that
// never reads good still gives a save its most likely bytes instead of zeros. Not vouched for:
// the map file keeps calling such a sector unreadable.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace sx::engine {

class SalvagedReads {
 public:
  // One failed read of `sector` handed over `bytes`.
  void Add(int sector, std::span<const std::uint8_t> bytes);
  // The reads of `sector` that handed bytes over; 0 for none.
  int Reads(int sector) const;
  // Each bit as most of those reads had it (a tie: as the first read had it); empty for none.
  std::vector<std::uint8_t> Majority(int sector) const;
  // The sectors with reads, in order.
  std::vector<int> Sectors() const;
  void Clear() { votes_.clear(); }

 private:
  struct Votes {
    int reads = 0;
    std::vector<std::uint8_t> first;
    std::vector<int> ones;  // by bit: the reads that had it set
  };
  std::map<int, Votes> votes_;
};

}  // namespace sx::engine
