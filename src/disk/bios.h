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
// Not a diskette function of the BIOS (its recalibrate is the reset): the head moves away from
// the request's track and back to it (a recalibrate to track 0, or to track 1 from track 0, and
// a seek back), so a retry reads with the head laid down afresh. No data moves.
constexpr int kSeek = 0x0C;
}  // namespace bios

// Status bytes (AH after the request). 0 is success; any other value fails the whole transfer.
// A status may hold any byte a drive or a fault plan gives; the named ones are those the
// program tells apart.
enum class Status : std::uint8_t {
  kOk = 0x00,
  kBadCommand = 0x01,
  kAddressMarkNotFound = 0x02,
  kWriteProtected = 0x03,
  kSectorNotFound = 0x04,
  kResetFailed = 0x05,  // also: the volume path cannot format a track
  kDiskChanged = 0x06,
  kDmaOverrun = 0x08,   // only the raw-command path of the floppy driver sees one
  kDmaBoundary = 0x09,  // the transfer does not fit the buffer
  kCrcError = 0x10,
  kControllerFailure = 0x20,
  kSeekFailed = 0x40,
  kTimeout = 0x80,        // no disk in the drive
  kVolumeFailure = 0xFF,  // any failed transfer on the volume path
};

// The byte a status stands for, as a number to print or store.
constexpr int ToNumber(Status status) {
  return static_cast<int>(status);
}

// The status of a BIOS-path request that reaches no drive: the failed call leaves the register
// block as it was sent, so AH still holds the function number.
constexpr Status DeadCallStatus(int function) {
  return static_cast<Status>(function);
}

// Whether a failing status describes the medium itself (a sector not found, unreadable or out
// of reach of the head), so that the sectors may be marked bad. A refused command, a
// write-protected disk, a disk change, a controller fault or a missing disk says nothing
// about the sectors and never turns into bad marks.
constexpr bool IsMediumFailure(Status status) {
  switch (status) {
    case Status::kAddressMarkNotFound:
    case Status::kSectorNotFound:
    case Status::kCrcError:
    case Status::kSeekFailed:
    case Status::kVolumeFailure:
      return true;
    default:
      return false;
  }
}

// Whether a write (or a track format) that answered this ends all writing to the disk: after a
// disk change (6) the disk in the drive may be another one, and a write-protected disk (3)
// refuses every write. A sequence of writes stops at such an answer.
constexpr bool EndsWriting(Status status) {
  return status == Status::kDiskChanged || status == Status::kWriteProtected;
}

// A track format's address fields: four bytes (C, H, R, N) for each sector of the side.
constexpr int kAddressFieldBytesPerSector = 4;
constexpr int AddressFieldBytes(const Geometry& geometry) {
  return kAddressFieldBytesPerSector * geometry.sectorsPerSide;
}
// N of an address field: the sector size as 128 << N.
constexpr int SizeCode(const Geometry& geometry) {
  int code = 0;
  while ((128 << code) < geometry.sectorBytes)
    ++code;
  return code;
}
constexpr std::uint8_t kFormatFiller = 0xF6;

}  // namespace sx::disk
