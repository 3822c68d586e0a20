#pragma once
// One value for each sector of a disk, by the map's sector numbers 1..Sectors() of the disk's
// geometry — the one numbering every per-sector array of the program uses.
#include <cassert>
#include <cstddef>
#include <vector>

#include "disk/geometry.h"

namespace sx::disk {

template <typename T>
class DiskSectors {
 public:
  // Every sector of a disk of `geometry` (the image files' disk unless another is given) at
  // `value`.
  DiskSectors() : DiskSectors(kImageGeometry, T{}) {}
  DiskSectors(const Geometry& geometry, T value)
      : geometry_(geometry), values_(static_cast<std::size_t>(geometry.Sectors()), value) {}

  const Geometry& DiskGeometry() const { return geometry_; }
  int Sectors() const { return geometry_.Sectors(); }

  // Sector number n, 1..Sectors().
  T& operator[](int n) {
    assert(geometry_.HoldsSector(n));
    return values_[static_cast<std::size_t>(n - 1)];
  }
  const T& operator[](int n) const {
    assert(geometry_.HoldsSector(n));
    return values_[static_cast<std::size_t>(n - 1)];
  }

  void fill(T value) { values_.assign(values_.size(), value); }
  // The values in sector order, sector 1 first.
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }
  auto begin() { return values_.begin(); }
  auto end() { return values_.end(); }

  bool operator==(const DiskSectors&) const = default;

 private:
  Geometry geometry_;
  std::vector<T> values_;
};

}  // namespace sx::disk
