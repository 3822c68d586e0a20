#pragma once
// Where a failed read stopped, as far as the device can tell: how many of its leading sectors
// came through whole into the transfer buffer before the one that failed, or not known. The
// floppy controller's reply names the sector it stopped at, SCSI sense data the failing block,
// the volume path has its short read and the simulated drive its fault plan; a device that
// cannot tell says so and is never guessed for. Where the failing sector's data field came
// through with a CRC error, its bytes as read are said to be in the buffer too.
#include <ostream>

namespace sx::disk {

class ReadStop {
 public:
  // The device did not name the failing sector (or the request was not a failed read).
  static constexpr ReadStop NotKnown() { return ReadStop(-1, false); }
  // The first `goodSectors` sectors of the read came through whole; the next one failed.
  static constexpr ReadStop At(int goodSectors) {
    return ReadStop(goodSectors < 0 ? -1 : goodSectors, false);
  }
  // As At, and the failing sector's data field came through too, its CRC failed: its bytes as
  // read are in the buffer after the good ones (the floppy controller transfers them).
  static constexpr ReadStop AtWithFailedData(int goodSectors) {
    return ReadStop(goodSectors < 0 ? -1 : goodSectors, goodSectors >= 0);
  }

  constexpr bool Known() const { return goodSectors_ >= 0; }
  // The sectors before the failing one; 0 when not known.
  constexpr int GoodSectors() const { return Known() ? goodSectors_ : 0; }
  // Whether the failing sector's bytes as read (not vouched for) are in the buffer.
  constexpr bool FailedSectorData() const { return failedData_; }

  friend constexpr bool operator==(ReadStop, ReadStop) = default;
  friend std::ostream& operator<<(std::ostream& out, ReadStop stop) {
    if (!stop.Known()) return out << "not known";
    out << stop.goodSectors_ << " good sectors before the failing one";
    if (stop.failedData_) out << ", its bytes as read after them";
    return out;
  }

 private:
  constexpr ReadStop(int goodSectors, bool failedData)
      : goodSectors_(goodSectors), failedData_(failedData) {}
  int goodSectors_;
  bool failedData_;
};

}  // namespace sx::disk
