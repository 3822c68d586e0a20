#include "disk/sector_io.h"

#include <array>

#include "disk/bios.h"
#include "disk/layout.h"

namespace sx::disk {

void OpenDevice(DiskIo& io) {
  if (io.device.Open()) TakeDeviceGeometry(io);
}

void TakeDeviceGeometry(DiskIo& io) {
  if (!io.device.GetBackend() || io.device.DiskGeometry() == io.geometry) return;
  io.geometry = io.device.DiskGeometry();
  if (io.onNewGeometry) io.onNewGeometry();
}

void FindDeviceGeometry(DiskIo& io) {
  const Backend* backend = io.device.GetBackend();
  if (backend && backend->Path() == DevicePath::Bios && !io.device.Simulated()) {
    OpenDevice(io);
    CloseDevice(io);
  }
  TakeDeviceGeometry(io);
}

void CloseDevice(DiskIo& io) {
  io.device.Close();
}

namespace {
// Tells the context what a request answered. A write the device could not take at all also
// answers 3 on the BIOS path (the function number of a dead call): that says nothing of the
// disk's protection.
Status Note(DiskIo& io, bool writes, bool reached, Status result) {
  if (result == Status::kDiskChanged && io.onDiskChange) io.onDiskChange();
  if (writes && reached && result == Status::kWriteProtected && io.onWriteProtected)
    io.onWriteProtected();
  return result;
}
}  // namespace

// Every request goes to drive A:, the drive the context is set up over.
constexpr int kDrive = 0;

int BiosFunction(Op op) {
  // One entry per Op, in its order.
  constexpr std::array<int, 5> kFunctions = {bios::kReset, bios::kRead, bios::kWrite, bios::kVerify,
                                             bios::kSeek};
  return kFunctions[static_cast<std::size_t>(op)];
}

Status SectorIo(DiskIo& io, Op op, DiskPosition at, int count) {
  const bool reached = io.device.Reachable();
  const Status result = Note(io, op == Op::kWrite, reached,
                             io.device.Request(io.clock, BiosFunction(op), kDrive, count, at.track,
                                               at.head, at.sector, io.buffer));
  if (op == Op::kRead && result == Status::kOk && count > 0 && io.onGoodRead)
    io.onGoodRead(io.geometry.SectorNumberAt(at), count,
                  std::span<const std::uint8_t>(io.buffer).first(
                      std::size_t(count) * std::size_t(io.geometry.sectorBytes)));
  if (op == Op::kRead && reached && IsMediumFailure(result) && count > 0 && io.onFailedRead)
    io.onFailedRead(io.geometry.SectorNumberAt(at), count);
  return result;
}

ReadStop LastReadStop(const DiskIo& io) {
  return io.device.LastReadStop();
}

Status FormatRequest(DiskIo& io, int track, int head) {
  const bool reached = io.device.Reachable();
  return Note(io, true, reached,
              io.device.Format(io.clock, kDrive, track, head,
                               std::span<const std::uint8_t>(io.buffer).first(
                                   std::size_t(AddressFieldBytes(io.geometry)))));
}

void ResetDrive(DiskIo& io) {
  OpenDevice(io);
  SectorIo(io, Op::kReset, {0, 0, 0}, 0);
  CloseDevice(io);
}

// Overwrites the buffer, and any other read error counts as no change.
bool DiskChanged(DiskIo& io) {
  return ReadBootSector(io) == Status::kDiskChanged;
}

Status ReadBootSector(DiskIo& io) {
  OpenDevice(io);
  const Status result = SectorIo(io, Op::kRead, {0, 0, 1}, 1);
  CloseDevice(io);
  return result;
}

}  // namespace sx::disk
