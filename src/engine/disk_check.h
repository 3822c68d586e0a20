#pragma once
// The readability check before SCAN, RECOVER, EDIT, a full format and the disk button: the boot
// sector is read, and on a failure the engine asks "Error Reading Disk" (Abort / Retry /
// Ignore). What the check found is kept for the FAT load that follows (the disk's layout).
namespace sx::engine {

struct Session;

// True when readable (status 0 or 6) or ignored, false on Abort.
bool CheckDiskReadable(Session& session);

}  // namespace sx::engine
