#pragma once
// Sector access over the disk context's buffer: opening and closing the device, one transfer
// with its status, and the small probes. Every procedure takes the disk context and returns
// what happened; none asks the user anything.
//
// Status contract: 0 means the whole transfer succeeded, any other value that it failed as a
// whole. BIOS path: the BIOS status byte (6 = disk changed); a request the device cannot take
// (closed, failed open) gives the function number, so a reset reports 0. Volume path: 255.
#include "disk/disk_io.h"
#include "disk/read_stop.h"

namespace sx::disk {

// Opens the device; when it opened, the context takes over the geometry of the disk found.
void OpenDevice(DiskIo& io);
// The context takes over the geometry of the disk the device's backend found (nothing without a
// backend); onNewGeometry is told when it differs from the context's.
void TakeDeviceGeometry(DiskIo& io);
// Right after the drive is set up: a real drive finds its disk's geometry only when the device
// opens, so it is opened once and closed again; then the context takes the geometry over.
void FindDeviceGeometry(DiskIo& io);
void CloseDevice(DiskIo& io);
// What a transfer does with the drive (drive A:, the only one).
enum class Op { kReset, kRead, kWrite, kVerify, kSeek };
// The disk-service function of each operation (bios::kReset .. bios::kVerify, bios::kSeek: the
// head away from `at`'s track and back, count 0; the volume path has none and does nothing).
int BiosFunction(Op op);

// `count` sectors from `at` through the first count sectors of the buffer (a reset moves none).
// A status 6 is also told to the context's onDiskChange, a write answered 3 by the drive to its
// onWriteProtected, a good read to its onGoodRead.
Status SectorIo(DiskIo& io, Op op, DiskPosition at, int count);
// For the request SectorIo (or FormatRequest) made last: when it was a read that failed, how
// many of its leading sectors came through whole into the buffer before the failing one, as
// far as the device can tell (disk::ReadStop); not known otherwise.
ReadStop LastReadStop(const DiskIo& io);
// The function-05h request of a track format of one side (address fields in buffer bytes
// 0..71), to drive A: as SectorIo's; told to the context as SectorIo tells it.
Status FormatRequest(DiskIo& io, int track, int head);

void ResetDrive(DiskIo& io);
// True exactly when a read of the boot sector answers 6.
bool DiskChanged(DiskIo& io);
// Opens the device, reads the boot sector into the buffer, closes the device; the status.
Status ReadBootSector(DiskIo& io);

}  // namespace sx::disk
