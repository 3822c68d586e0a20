#pragma once
// Where the directory walk gets a sector's bytes from: a drive, an image with its map file, or a
// test. A source says either "these are the sector's bytes" or "not available" (unreadable, not
// read, outside the image); the walk treats both alike and reports what it could not see.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disk/layout.h"
#include "disk/map_file.h"

namespace sx::disk {

using SectorBytes = std::array<std::uint8_t, kMaxSectorBytes>;

// The health of every sector as a rescue knows it, with the status characters of a ddrescue map
// file so a map file's states convert one to one.
enum class SectorCondition : char {
  kRead = '+',        // read good
  kUnreadable = '-',  // tried and failed
  kNotRead = '?',     // never tried
};

// Each sector's condition, by sector number 1..Sectors() of the disk.
using SectorConditions = DiskSectors<SectorCondition>;

// The conditions a map file's states give.
SectorConditions ConditionsOf(const SectorStates& states);

class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // The bytes of a sector of the disk, or nothing when they are not available.
  virtual std::optional<SectorBytes> Sector(int sectorNumber) = 0;
};

// The sectors of a whole-disk image file's bytes held in memory (a disk of the conditions'
// geometry, else of `geometry`); a sector is available when the image holds all of it and, with
// conditions given, when it was read good.
class ImageSectorSource final : public SectorSource {
 public:
  explicit ImageSectorSource(std::span<const std::uint8_t> image,
                             const SectorConditions* conditions = nullptr,
                             const Geometry& geometry = kImageGeometry);
  std::optional<SectorBytes> Sector(int sectorNumber) override;

 private:
  std::span<const std::uint8_t> image_;
  const SectorConditions* conditions_;
  Geometry geometry_;
};

}  // namespace sx::disk
