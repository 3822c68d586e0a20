#pragma once
// FORMAT: the full format formats every track side of the range and lays down an empty FAT12
// file system when it formats track 0; the quick format rewrites only the boot sector, the FATs
// and the root directory.

namespace sx::engine {
struct Session;
}  // namespace sx::engine

namespace sx::engine {

// Started by the FORMAT dispatcher with ActiveOperation = 2; the dispatcher reloads the disk
// afterwards. STOP ends it before the next side.
void FullFormat(Session& session);
// Started by the FORMAT dispatcher with ActiveOperation = 2 and the slider's start on track 1.
// Cannot be stopped.
void QuickFormat(Session& session);

// The warning of a full format on a drive that has no track format.
extern const char* const kCannotFormatTracksText;

}  // namespace sx::engine
