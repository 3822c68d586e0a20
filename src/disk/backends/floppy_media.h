#pragma once
// What the Linux floppy driver needs to know of each disk format, and which formats a drive
// can hold: the driver's description of a format (FDSETPRM), the rates a drive type allows
// (FDGETDRVPRM), and the format a disk read at one rate holds, from its boot sector.
#include <linux/fd.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disk/disk_format.h"

namespace sx::disk::floppy {

// The data rate byte of the controller (and of the driver's format): 00h 500 kbit/s, 02h 250,
// 03h 1 Mbit/s; 40h asks for perpendicular recording, which the 2.88 MB disk is written with.
std::uint8_t RateCode(DiskFormat format);

// The driver's description of the format: its geometry, the read/write gap, the rate byte, the
// step rate and head unload time, and the format gap, as the kernel's own table has them.
floppy_struct DriverFormat(DiskFormat format);

// CMOS drive types of 3.5-inch drives: 720 KB, 1.44 MB, and the two 2.88 MB ones.
constexpr int kCmos720 = 3;
constexpr int kCmos1440 = 4;
constexpr int kCmos2880Ami = 5;
constexpr int kCmos2880 = 6;
bool Is35InchDrive(int cmos);
// Whether the drive reports an extra-density (2.88 MB) type.
bool IsExtraDensityDrive(int cmos);

// The formats whose rate the drive reaches, one for each rate, in the order a disk is looked
// for: high density first (the common disk), then double density, then extra density (only on
// an extra-density drive). Each is the plain format of its rate.
std::vector<DiskFormat> RateCandidates(const floppy_drive_params& params);
// The format a drive takes when it can find out nothing of the disk: the high-density one
// where the drive reaches it, else double density.
DiskFormat AssumedFormat(const floppy_drive_params& params);

// The format of a disk that reads at the rate of `readAt`: the one of that rate whose sectors
// a side the boot sector's parameter block names; `readAt` when the block names none of them.
DiskFormat FormatAtRate(DiskFormat readAt, std::span<const std::uint8_t> bootSector);

}  // namespace sx::disk::floppy
