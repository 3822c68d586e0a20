#pragma once
// RECOVER, save: copies the disk into a saved image file transfer by transfer, reading failing
// transfers again up to RetryCounter times (optionally narrowed down to single sectors first),
// taking a failing FAT sector from the other FAT copy in memory, and using sectors already
// held in memory instead of reading them again.
//
// The image goes to NAME.partial beside NAME and replaces NAME only when the walk has run to
// its end or was stopped by the user, so an earlier image is never replaced by a broken one.
#include <string>

namespace sx {
class Program;
}

namespace sx::engine {

// Started by the RECOVER dispatcher after CheckDisk, with ActiveOperation = 3 and the slider's
// start on track 1.
void SaveDiskImage(Program& program);

// The file the save writes while it runs.
std::string PartialImagePath(const std::string& target);

extern const char* const kCannotWriteFileText;

}  // namespace sx::engine
