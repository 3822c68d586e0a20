#pragma once
// The boot sector the program writes and the address fields of a track-side format.
#include <array>
#include <cstdint>
#include <span>

#include "disk/disk_io.h"

namespace sx::disk {

using BootSector = std::array<std::uint8_t, kBootSectorBytes>;

// The FAT12 boot sector of the 1.44 MB layout with the "not a system disk" boot program; the
// only variable part is the serial number, `tick` most significant byte first at offsets 39..42.
BootSector BuildBootSector(std::uint32_t tick);
// Same, with the disk clock's TickCount().
BootSector BuildBootSector(DiskIo& io);

// The address fields (track, head, sector 1..sectorsPerSide, size code) of one side into the
// first AddressFieldBytes(geometry) bytes of `out`.
void WriteAddressFields(std::span<std::uint8_t> out, const Geometry& geometry, int track, int head);

// BuildBootSector into the buffer's first sector, written to sector 1. Returns the write's status
// (the format operations ignore it). The device must be open.
Status WriteBootSector(DiskIo& io);

}  // namespace sx::disk
