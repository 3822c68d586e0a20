#pragma once
// SCAN: walks the range transfer by transfer, reading, writing back and reading again, or
// verifying as the SCAN options ask, records each result, marks free sectors of failed
// transfers bad, skips transfers already all bad, narrows failures down to the failing sector
// and keeps good sectors in the memory copy.

namespace sx::engine {
struct Session;
}  // namespace sx::engine

namespace sx::engine {

// Started by the SCAN dispatcher after CheckDisk, with ActiveOperation = 1. Returns when the
// range is done or ActiveOperation no longer equals 1 (STOP).
void ScanDisk(Session& session);

}  // namespace sx::engine
