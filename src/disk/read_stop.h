#pragma once
// Where a failed read stopped, as far as the device can tell: how many of its leading sectors
// came through whole into the transfer buffer before the one that failed, or not known. The
// floppy controller's reply names the sector it stopped at, SCSI sense data the failing block,
// the volume path has its short read and the simulated drive its fault plan; a device that
// cannot tell says so and is never guessed for.
#include <ostream>

namespace sx::disk {

class ReadStop {
 public:
  // The device did not name the failing sector (or the request was not a failed read).
  static constexpr ReadStop NotKnown() { return ReadStop(-1); }
  // The first `goodSectors` sectors of the read came through whole; the next one failed.
  static constexpr ReadStop At(int goodSectors) {
    return ReadStop(goodSectors < 0 ? -1 : goodSectors);
  }

  constexpr bool Known() const { return goodSectors_ >= 0; }
  // The sectors before the failing one; 0 when not known.
  constexpr int GoodSectors() const { return Known() ? goodSectors_ : 0; }

  friend constexpr bool operator==(ReadStop, ReadStop) = default;
  friend std::ostream& operator<<(std::ostream& out, ReadStop stop) {
    if (!stop.Known()) return out << "not known";
    return out << stop.goodSectors_ << " good sectors before the failing one";
  }

 private:
  constexpr explicit ReadStop(int goodSectors) : goodSectors_(goodSectors) {}
  int goodSectors_;
};

}  // namespace sx::disk
