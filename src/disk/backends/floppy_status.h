#pragma once
// How answers of the Linux floppy driver become BIOS status bytes: errno values of the block
// interface (one table) and the controller's result bytes ST0..ST2 of a raw command. The
// controller bits are the driver's own names from <linux/fdreg.h>; the status bytes are those
// of disk/bios.h.
#include <cstdint>

#include "disk/bios.h"

namespace sx::disk::floppy {

// What a failed call was doing: a write protection error means something only for writes
// and formats.
enum class Transfer { Read, Write, Format, Reset };

// The status byte for a driver call that failed with `error` (a positive errno value).
// Never 0: any errno is a failure.
Status StatusFromErrno(int error, Transfer transfer);

// The status byte for a controller result phase (ST0, ST1, ST2). 0 when the command ended
// normally (or ended only at the end of the cylinder, which is how a DMA transfer that ran to
// its last sector may end).
Status StatusFromController(std::uint8_t st0, std::uint8_t st1, std::uint8_t st2);

}  // namespace sx::disk::floppy
