#pragma once
// The boot sector the program writes and the address fields of a track-side format.
#include <array>
#include <cstdint>
#include <span>

#include "disk/disk_io.h"

namespace sx::disk {

using BootSector = std::array<std::uint8_t, 512>;

// The FAT12 boot sector of the 1.44 MB layout with the "not a system disk" boot program; the
// only variable part is the serial number, `tick` most significant byte first at offsets 39..42.
BootSector BuildBootSector(std::uint32_t tick);
// Same, with the disk clock's TickCount().
BootSector BuildBootSector(DiskIo& io);

// The 18 address fields (track, head, 1..18, 2) of one side into the first 72 bytes of `out`.
void WriteAddressFields(std::span<std::uint8_t> out, int track, int head);

// BuildBootSector into buffer bytes 0..511, written to sector 1. Returns the write's status
// (the format operations ignore it). The device must be open.
Status WriteBootSector(DiskIo& io);

}  // namespace sx::disk
