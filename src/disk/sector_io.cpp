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
int NoteChange(DiskIo& io, int result) {
  if (result == status::kDiskChanged && io.onDiskChange) io.onDiskChange();
  return result;
}
}  // namespace

int SectorIo(DiskIo& io, int operation, int drive, int count, int track, int head, int sector) {
  return NoteChange(
      io, io.device.Request(io.clock, operation, drive, count, track, head, sector, io.buffer));
}

int FormatRequest(DiskIo& io, int drive, int track, int head) {
  return NoteChange(
      io, io.device.Format(io.clock, drive, track, head,
                           std::span<const std::uint8_t>(io.buffer).first(kAddressFieldBytes)));
}

void ResetDrive(DiskIo& io) {
  OpenDevice(io);
  SectorIo(io, bios::kReset, 0, 0, 0, 0, 0);
  CloseDevice(io);
}

bool DiskChanged(DiskIo& io) {
  return ReadBootSector(io) == status::kDiskChanged;
}

int ReadBootSector(DiskIo& io) {
  OpenDevice(io);
  const int result = SectorIo(io, bios::kRead, 0, 1, 0, 0, 1);
  CloseDevice(io);
  return result;
}

}  // namespace sx::disk
