#pragma once
// The boot sector the program writes, the track-side format with the system-area writes on
// track 0, and the buffer preparation for the EDIT overwrite.
#include <array>
#include <cstdint>
#include <span>

namespace sx {
class Program;
}

namespace sx::disk {

using BootSector = std::array<std::uint8_t, 512>;

// The FAT12 boot sector of the 1.44 MB layout with the "not a system disk" boot program; the
// only variable part is the serial number, `tick` most significant byte first at offsets 39..42.
BootSector BuildBootSector(std::uint32_t tick);
// Same, with the platform's TickCount().
BootSector BuildBootSector(Program& program);

// The 18 address fields (track, head, 1..18, 2) of one side into the first 72 bytes of `out`.
void WriteAddressFields(std::span<std::uint8_t> out, int track, int head);

// BuildBootSector into SectorBuffer bytes 0..511, written to sector 1. Returns the write's
// status (the format operations ignore it). The device must be open.
int WriteBootSector(Program& program);

// Formats one track side; on track 0 lays down the system area whatever the status (head 0:
// boot sector, data area cleared with keepBad, WriteFat(false); head 1: sector 19 and the root
// directory zeroed). Returns the status of the format request. The device must be open.
int FormatTrack(Program& program, int drive, int track, int head, bool keepBad);

// Prepares SectorBuffer (and, when the range touches sectors 2..33, the map and the FAT on the
// disk) for overwriting count sectors from (track, head, sector). The device must be open.
void PrepareOverwrite(Program& program, int track, int head, int sector, int count, bool keepBad);

}  // namespace sx::disk
