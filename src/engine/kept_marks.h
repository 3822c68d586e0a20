#pragma once
// The bad marks a format keeps: those of the disk in the drive, read from its own FAT, never
// those of whatever map was loaded last.

namespace sx::engine {

struct Session;

// Makes the map that of an empty disk carrying exactly the bad marks of the disk's FAT (the
// second copy is offered as for any FAT read). When that FAT cannot be read the map keeps no
// mark and a warning says so; so does it when the FAT's copies differ in more than bad marks
// ("The disk's FAT copies differ."). Opens and closes the device itself. True when the marks
// were taken.
bool TakeDiskBadMarks(Session& session);

// The warning shown when the disk's FAT could not be read for its marks.
extern const char* const kMarksNotKeptText;

}  // namespace sx::engine
