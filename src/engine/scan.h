#pragma once
// SCAN: walks the range transfer by transfer, reading, writing back and reading again, or
// verifying as the SCAN options ask, records each result, marks free sectors of failed
// transfers bad, skips transfers already all bad, narrows failures down to the failing sector
// and keeps good sectors in the memory copy.
#include "engine/outcome.h"

namespace sx::engine {

struct Session;

// Started by the SCAN dispatcher after CheckDisk, with ActiveOperation = 1. Returns when the
// range is done (done) or ActiveOperation no longer equals 1 (STOP: stopped). The first write
// the drive refuses as write-protected ends it at once (failed, "The disk is write-protected."):
// that transfer is not recorded, nothing after it is tried, and no FAT is written.
Outcome ScanDisk(Session& session);

}  // namespace sx::engine
