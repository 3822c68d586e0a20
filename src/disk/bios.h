#pragma once
// BIOS disk-service function numbers and status bytes, as every backend reports them, and the
// track-side sizes of the drive geometry. One place for the numbers; no magic values elsewhere.
#include <cstdint>

#include "disk/layout.h"

namespace sx::disk {

// SectorIo operation codes = BIOS disk-service functions (AH).
namespace bios {
constexpr int kReset = 0x00;
constexpr int kRead = 0x02;
constexpr int kWrite = 0x03;
constexpr int kVerify = 0x04;
constexpr int kFormat = 0x05;
}  // namespace bios

// Status bytes (AH after the request). 0 is success; any other value fails the whole transfer.
namespace status {
constexpr int kOk = 0x00;
constexpr int kBadCommand = 0x01;
constexpr int kAddressMarkNotFound = 0x02;
constexpr int kWriteProtected = 0x03;
constexpr int kSectorNotFound = 0x04;
constexpr int kResetFailed = 0x05;  // also: the volume path cannot format a track
constexpr int kDiskChanged = 0x06;
constexpr int kCrcError = 0x10;
constexpr int kControllerFailure = 0x20;
constexpr int kSeekFailed = 0x40;
constexpr int kTimeout = 0x80;        // no disk in the drive
constexpr int kVolumeFailure = 0xFF;  // any failed transfer on the volume path

// Whether a failing status describes the medium itself (a sector not found, unreadable or out
// of reach of the head), so that the sectors may be marked bad. A refused command, a
// write-protected disk, a disk change, a controller fault or a missing disk says nothing
// about the sectors and never turns into bad marks.
constexpr bool IsMediumFailure(int status) {
  switch (status) {
    case kAddressMarkNotFound:
    case kSectorNotFound:
    case kCrcError:
    case kSeekFailed:
    case kVolumeFailure:
      return true;
    default:
      return false;
  }
}
}  // namespace status

// Track-side sizes of the drive's geometry (disk/layout.h).
constexpr int kSideBytes = kSectorsPerSide * kSectorBytes;  // 9216
constexpr int kSizeCode512 = 2;  // N of an address field for 512-byte sectors
constexpr int kAddressFieldBytes = 4 * kSectorsPerSide;  // 72
constexpr std::uint8_t kFormatFiller = 0xF6;

}  // namespace sx::disk
