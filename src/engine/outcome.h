#pragma once
// How an operation ended, with the counts a report needs. Every operation (SCAN, both FORMATs,
// SAVE, LOAD and an EDIT run) returns one; the front end that started it handles its end in
// one place.
#include <string_view>

#include "engine/shared_state.h"

namespace sx::engine {

enum class Ending {
  kDone,     // the walk reached the end of its range
  kStopped,  // STOP (or a close) ended it before the end of its range
  kRefused,  // nothing was done: the operation could not or would not start
  kFailed,   // it ended early on a failure (a file that could not be written or read, a drive
             // that refused, a disk change the operation does not go on through)
};

struct Outcome {
  Ending ending = Ending::kDone;
  int good = 0;        // sectors of the walked range tested good
  int recovered = 0;   // of those, good only after one or more retries
  int unreadable = 0;  // sectors of the walked range tested bad
  int notRead = 0;     // sectors of the walked range neither (not reached, or skipped)
  // FORMAT: the sectors whose format (or, quick, whose write) succeeded, and of those the ones
  // its verify read back good (none without FORMAT's verify row).
  int formatted = 0;
  int verified = 0;
  bool operator==(const Outcome&) const = default;
};

// "done", "stopped", "refused", "failed".
std::string_view EndingName(Ending ending);

// The outcome of a walk over StartSector..EndSector: its counts from SectorTest.
Outcome WalkOutcome(const SharedState& s, Ending ending, int recovered = 0);
// The outcome of an EDIT run: its counts over the whole disk (the cursor goes anywhere).
Outcome WholeDiskOutcome(const SharedState& s, Ending ending);
// The ending of a walk that left its loop: done when it reached the end of its range.
Ending WalkEnding(const SharedState& s);
// An operation that did nothing.
Outcome Refused();

}  // namespace sx::engine
