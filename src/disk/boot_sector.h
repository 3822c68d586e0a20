#pragma once
// The boot sector the program writes and the address fields of a track-side format.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "disk/disk_io.h"

namespace sx::disk {

using BootSector = std::array<std::uint8_t, kBootSectorBytes>;

// FAT's name of a volume without a label (eleven bytes, blank-padded).
inline constexpr std::string_view kNoVolumeLabel = "NO NAME    ";
// A volume label as FAT stores it: up to 11 letters, digits, spaces and ! # $ % & ' ( ) - @ ^ _
// ` { } ~, lower-case letters as capitals, blank-padded to 11; nothing for any other name.
std::optional<std::string> VolumeLabelOf(std::string_view name);
// The bytes of a directory entry.
inline constexpr std::size_t kLabelEntryBytes = 32;
// The root directory entry that names the volume `label` (11 bytes), into `entry`'s bytes.
void PutVolumeLabelEntry(std::span<std::uint8_t> entry, std::string_view label);

// The FAT12 boot sector of the 1.44 MB layout with the "not a system disk" boot program; its
// variable parts are the serial number, `tick` most significant byte first at offsets 39..42,
// and the volume label (11 bytes at 43).
BootSector BuildBootSector(std::uint32_t tick, std::string_view label = kNoVolumeLabel);
// Same, with the disk clock's TickCount().
BootSector BuildBootSector(DiskIo& io, std::string_view label = kNoVolumeLabel);

// The address fields (track, head, sector 1..sectorsPerSide, size code) of one side into the
// first AddressFieldBytes(geometry) bytes of `out`.
void WriteAddressFields(std::span<std::uint8_t> out, const Geometry& geometry, int track, int head);

// BuildBootSector into the buffer's first sector, written to sector 1. Returns the write's status
// (the format operations ignore it). The device must be open.
Status WriteBootSector(DiskIo& io, std::string_view label = kNoVolumeLabel);

}  // namespace sx::disk
