#pragma once
// Recording results in the sector map, marking sectors bad or good, and loading the disk's own
// state into the map (the disk check before SCAN, RECOVER and EDIT; the reload after FORMAT,
// LOAD and the end of EDIT). Every change is drawn at once.

#include <span>

#include "disk/bios.h"
#include "disk/geometry.h"
#include "engine/shared_state.h"

namespace sx::engine {

struct Session;

// Every sector of the `count` from `at` tested good (error 0) or bad (any other error).
void RecordTransferResult(Session& session, disk::DiskPosition at, int count, disk::Status error);
// Each sector of the range takes its own test state, `tests[i]` for the i-th: a transfer whose
// sectors ended differently (some read or held, some unreadable, some not read at all, which
// keep "not tested").
void RecordSectorTests(Session& session, disk::DiskPosition at,
                       std::span<const SectorTestCode> tests);
// The free clusters the range touches become bad (7, 4087), every sector of each; others are
// left alone, and so is every sector outside the clusters of the map's layout (all of them on a
// disk without one). Sets FatChanged when any changed.
void MarkTransferBad(Session& session, disk::DiskPosition at, int count);
// The bad clusters the range touches become free (3, 0), every sector of each. Sets FatChanged
// when any changed.
void MarkTransferGood(Session& session, disk::DiskPosition at, int count);

// Forgets the memory copy when any request met a disk change (6) since it was last checked:
// the held sectors may belong to another disk. The dispatcher calls it when an operation ends.
void ForgetHeldAfterDiskChange(Session& session);
// Resets the drive, forgets the memory copy, loads the FAT into the map and redraws it.
void ReloadDisk(Session& session);

// Writes the map's FAT back (both copies in full) when FatChanged is set, then clears the flag.
// Marks made on a map whose FAT could not be read are not written: the table on the disk would
// be replaced by one built from unreadable sectors; nor, after a disk change, over a disk whose
// FAT is not the map's but for the marks (a warning says so). The device must be open. The
// close button calls it too.
void WriteFatIfChanged(Session& session);

// Loads the disk's FAT into the map (LoadFatAndClassify). A FAT that could not be read flags
// the map (FatUnreadable) and warns once, when the flag goes up; a good load clears it. A disk
// without a known FAT12 gets kNoFat12Text once (until a disk change or the disk button).
void LoadDiskFat(Session& session);
// The data area of the map was cleared (format of track 0, quick format, overwrite of the
// system area): the map no longer depends on the unreadable FAT.
void NoteDataAreaCleared(Session& session);

// The notice, once per disk, that the disk has no FAT12 file system the program knows.
extern const char* const kNoFat12Text;
// The warning shown when the FAT could not be read.
extern const char* const kFatUnreadableText;
// The warning of WriteFatIfChanged when the disk in the drive is not the one the marks are for.
extern const char* const kDiskChangedMarksText;

}  // namespace sx::engine
