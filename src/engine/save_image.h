#pragma once
// RECOVER, save: copies the disk into a saved image file transfer by transfer, reading failing
// transfers again up to RetryCounter times (optionally narrowed down to single sectors first),
// taking a failing FAT sector from the other FAT copy (held, or read there and then), and
// using sectors already held in memory instead of reading them again. Sectors neither read nor
// held are zeros in the file. A front end may ask for passes instead (EngineState::Rescue):
// every transfer read once first, the sectors still unreadable retried afterwards.
//
// The image goes to NAME.partial beside NAME, with its map file NAME.partial.map, and replaces
// NAME (and NAME.map) only when the walk has run to its end: a stop, a close, a crash, a disk
// change or a file error leave NAME as it was and the work so far in NAME.partial. One save or
// load of NAME runs at a time: the save holds NAME's work lock (disk::ImageLock::TakeWork)
// throughout.
#include <functional>
#include <string>

#include "engine/engine_state.h"
#include "engine/outcome.h"

namespace sx::engine {

struct Session;

// Started by the RECOVER dispatcher after CheckDisk, with ActiveOperation = 3 and the slider's
// start on track 1. Refused when the file cannot be made or another instance works on it
// ("NAME is in use by another Sectorix"); failed on a file error or a disk
// change; otherwise done or stopped. Sectors read only after retries count as recovered.
// `beforeWalk`, when given, is asked after the earlier image was looked at and before the file
// is made: false refuses the save. A disk change met in either ends the save failed before it
// reads anything: the disk check's map may be another disk's.
Outcome SaveDiskImage(Session& session, const std::function<bool()>& beforeWalk = {});

// The file the save writes while it runs.
std::string PartialImagePath(const std::string& target);

// The warning of a save that ended on `problem`, naming `workFile` as the file that holds what
// it got: "...\r\nWhat was read is in FILE" or "...\r\nWhat was saved is in FILE".
std::string SaveProblemText(SaveProblem problem, const std::string& workFile);

extern const char* const kCannotWriteFileText;

}  // namespace sx::engine
