/*
 * Passes requests to the device with the shared clock and buffer, and reports a disk change
 * through onDiskChange. SectorIo and FormatRequest leave opening and closing to the caller;
 * ResetDrive and the boot sector read do both themselves.
 */
#include "disk/sector_io.h"

#include "disk/bios.h"

namespace sx::disk {

void OpenDevice(DiskIo& io) {
  io.device.Open();
}

void CloseDevice(DiskIo& io) {
  io.device.Close();
}

namespace {
// The callback may be empty; the status is passed on unchanged either way.
Status NoteChange(DiskIo& io, Status result) {
  if (result == Status::kDiskChanged && io.onDiskChange) io.onDiskChange();
  return result;
}
}  // namespace

Status SectorIo(DiskIo& io, int operation, int drive, int count, int track, int head, int sector) {
  return NoteChange(
      io, io.device.Request(io.clock, operation, drive, count, track, head, sector, io.buffer));
}

Status FormatRequest(DiskIo& io, int drive, int track, int head) {
  return NoteChange(
      io, io.device.Format(io.clock, drive, track, head,
                           std::span<const std::uint8_t>(io.buffer).first(kAddressFieldBytes)));
}

void ResetDrive(DiskIo& io) {
  OpenDevice(io);
  SectorIo(io, bios::kReset, 0, 0, 0, 0, 0);
  CloseDevice(io);
}

// Overwrites the buffer, and any other read error counts as no change.
bool DiskChanged(DiskIo& io) {
  return ReadBootSector(io) == Status::kDiskChanged;
}

Status ReadBootSector(DiskIo& io) {
  OpenDevice(io);
  const Status result = SectorIo(io, bios::kRead, 0, 1, 0, 0, 1);
  CloseDevice(io);
  return result;
}

}  // namespace sx::disk
