#pragma once
// Sector access over the one SectorBuffer: the path chosen at start-up, opening and closing
// the device, one transfer with its status, and the small probes.
//
// Status contract: 0 means the whole transfer succeeded, any other value that it failed as a
// whole. BIOS path: the BIOS status byte (6 = disk changed); a request the device cannot take
// (closed, failed open) gives the function number, so a reset reports 0. Volume path: 255.
#include <string>

namespace sx {
class Program;
}

namespace sx::disk {

void OpenDevice(Program& program);
void CloseDevice(Program& program);
// operation: 0 reset, 2 read, 3 write, 4 verify; the first count x 512 bytes of SectorBuffer.
int SectorIo(Program& program, int operation, int drive, int count, int track, int head,
             int sector);
// The function-05h request of a track format (address fields in SectorBuffer bytes 0..71).
int FormatRequest(Program& program, int drive, int track, int head);

void ResetDrive(Program& program);
// True exactly when a read of the boot sector answers 6.
bool DiskChanged(Program& program);
// Reads the boot sector; on a failure asks "Error Reading Disk" (Abort / Retry / Ignore).
// True when readable (status 0 or 6) or ignored, false on Abort.
bool CheckDiskReadable(Program& program);

}  // namespace sx::disk
