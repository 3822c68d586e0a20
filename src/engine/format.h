#pragma once
// FORMAT: the full format formats every track side of the range and lays down an empty FAT12
// file system when it formats track 0; the quick format rewrites only the boot sector, the FATs
// and the root directory.
#include <string>

#include "disk/geometry.h"
#include "engine/outcome.h"

namespace sx::engine {

struct Session;

// Started by the FORMAT dispatcher with ActiveOperation = 2; the dispatcher reloads the disk
// afterwards. STOP ends it before the next side. With the verify row (set by the terminal's
// format only) each side formatted is verified; one that fails is recorded bad and, with the
// keep-marks row, its free sectors marked. The outcome counts the sectors formatted and verified.
// Refused when the drive cannot format tracks or the disk check was abandoned; failed when the
// drive refused a track format partway or its FAT did not reach the disk (a failed write, or a
// disk change that left it unwritten); failed at once, with nothing more written and no side
// recorded bad, when the drive refuses a side as write-protected ("The disk is
// write-protected.").
Outcome FullFormat(Session& session);
// Started by the FORMAT dispatcher with ActiveOperation = 2 and the slider's start on track 1.
// Cannot be stopped. Done, or failed when the boot sector, the FAT or the root directory could
// not be written (a write-protected disk stops it at its first write, with "The disk is
// write-protected."). Without the verify row it tests nothing, so the outcome has no test
// counts; with it the system area (sectors 1..33) is verified and counted.
Outcome QuickFormat(Session& session);

// The warning of a full format on a drive that has no track format.
extern const char* const kCannotFormatTracksText;

// The disk a format lays down: the boot sector and the system-area writes are the 1.44 MB
// layout's.
inline constexpr const disk::Geometry& kFormattedGeometry = disk::kGeometry1440;
// Why a disk of this geometry is not formatted: "The disk in the drive is 720 KB, 9 sectors a
// side; FORMAT writes the 1.44 MB format only."; empty for the formatted one. FullFormat and
// QuickFormat refuse such a disk with it before anything is written.
std::string FormatRefusal(const disk::Geometry& disk);
bool FormatsThisDisk(Session& session);

}  // namespace sx::engine
