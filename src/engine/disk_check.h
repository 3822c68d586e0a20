#pragma once
// The disk check before SCAN, RECOVER, EDIT, a full format and the disk button: the boot sector
// is read, and on a failure the engine asks "Error Reading Disk" (Abort / Retry / Ignore); what
// the check found is kept for the FAT load that follows (the disk's layout), which comes next.
namespace sx::engine {

struct Session;

// The whole check: forgets the sectors read good before it (ReadSinceCheck) and the memory copy
// when the drive reports a changed disk, asks whether the disk can be read (CheckDiskReadable),
// then loads the FAT into the map (LoadDiskFat) and redraws it. False when the user gave up; the
// map is then left as it was.
bool CheckDisk(Session& session);

// The readability check inside it: the boot sector read, "Error Reading Disk" asked on a
// failure. True when readable (status 0 or 6) or ignored, false on Abort. A save in passes
// (EngineState::Rescue) asks nothing when the medium fails the boot sector: it is unreadable.
bool CheckDiskReadable(Session& session);

}  // namespace sx::engine
