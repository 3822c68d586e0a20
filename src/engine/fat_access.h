#pragma once
// The engine's side of the disk's FAT: loading it into the sector map with the second-FAT offer
// ("Errors found in FAT area. Try to read good sectors in FAT2 ?"), the map of an empty disk,
// and writing the map's FAT back with the warning of a failed write. The disk layer opens,
// reads, classifies and writes and says what happened (disk/fat_load.h); the engine asks and
// keeps its own flags.
#include <vector>

namespace sx::engine {

struct Session;

// The first FAT into the buffer; after a failed read, with two copies, asks whether to read
// good sectors from the second. True when every FAT sector was read from one of the copies;
// false when the offer was refused, a sector failed in both copies, a sector of the second copy
// stood in while the copies differ elsewhere, or the map has no layout. With `differing`, the
// clusters whose entries the copies hold otherwise but for bad marks. The device must be open.
bool ReadFatSectors(Session& session, std::vector<int>* differing = nullptr);

// Opens the device, takes the layout from the readability check (the boot sector it read, read
// again after a disk change, none when it could not be read; without a check the map keeps its
// layout), reads the FAT, fills the map (every SectorTest 1), closes the device. A disk without a
// known FAT12 is mapped as all data and counts as read in full. Returns true when the FAT was read
// in full; FatUnreadable is set when it could not be.
bool LoadFatAndClassify(Session& session);

// The map of an empty formatted disk; it no longer depends on an unreadable FAT or on a disk
// change.
void ResetSectorMap(Session& session);

// Writes the map's FAT into every copy; on a failed write shows "Can't write disk File
// Allocation Table" once, or "The disk is write-protected." when the drive refused the write as
// such (nothing more is written then). True when every write succeeded. The device must be
// open.
bool WriteFat(Session& session, bool alsoLastFat2Sector);
// "Can't write disk File Allocation Table".
void ShowFatWriteError(Session& session);

// False when the disk's FAT copies differ in more than bad marks: no FAT may then be written
// over them, and "The disk's FAT copies differ.\r\nBad marks will not be written." is shown
// (once after each FAT load).
bool FatCopiesAllowWrite(Session& session);
// "The disk's FAT copies differ.\r\nBad marks will not be written.", once after each FAT load.
void ShowFatCopiesDiffer(Session& session);
// The copies agree again: the map is an empty disk's, written to every copy.
void NoteFatCopiesReplaced(Session& session);

// The warning of a FAT write refused over copies that differ.
extern const char* const kFatCopiesDifferText;

}  // namespace sx::engine
