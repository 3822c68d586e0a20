#pragma once
// The sectors a request read good since the last disk check, with their bytes. A save keeps
// them when a later read of their transfer fails, so nothing read good by the disk check, the
// FAT load or the save's own reads is lost. Forgotten at each disk check and at a disk change
// (the bytes may be another disk's).
#include <cstdint>
#include <span>
#include <vector>

#include "disk/sector_map.h"

namespace sx::engine {

class GoodReads {
 public:
  // `bytes` holds `count` sectors from sector number `first` on of a disk of that geometry, all
  // read good.
  void Note(const disk::Geometry& geometry, int first, int count,
            std::span<const std::uint8_t> bytes);
  void Forget();
  bool Has(int n) const { return n >= 1 && n < static_cast<int>(read_.size()) && read_[n]; }
  // The bytes of sector n; only when Has(n).
  std::span<const std::uint8_t> Bytes(int n) const;

 private:
  disk::PerSector<bool> read_{};
  disk::Geometry geometry_;          // the disk's, from the first note on
  std::vector<std::uint8_t> bytes_;  // its sectors' bytes, allocated at the first note
};

}  // namespace sx::engine
