#pragma once
// How a front end asks the save to work in passes (the terminal's rescue), and what the passes
// did: the sectors an earlier run found unreadable (retried, not read in the read pass), the
// time the retry passes may take, and for each pass the sectors it read and its drive time.
#include <functional>
#include <optional>
#include <vector>

#include "disk/sector_map.h"

namespace sx::engine {

// Every how many failed reads of a sector a retry moves the head away and back first (0: never).
constexpr int kDefaultSeekRetries = 3;

// One pass of a rescue: 0 the read pass, 1..N the retry passes.
struct PassRecord {
  int pass = 0;
  int sectors = 0;  // sectors it tried to read
  int read = 0;     // of those, read good
  double driveTimeMs = 0;
};

struct RescuePlan {
  // The save works in passes (RescueCourse) instead of retrying in place.
  bool inPasses = false;
  // Sectors an earlier run of this rescue found unreadable.
  disk::PerSector<bool> knownUnreadable{};
  // The drive time the retry passes may take; none: no limit.
  std::optional<double> retryTimeMs;
  // The drive time so far, in ms; the platform's tick count when not given.
  std::function<double()> driveTimeMs;
  // The retries (in passes, and the window's in place) move the head away and back after every
  // this many failed reads of a sector (SeekRetries); 0 never.
  int seekRetries = kDefaultSeekRetries;
  // A sector still unreadable is saved with the bitwise majority of the bytes its failed reads
  // handed over (EngineState::Salvaged), where any did; false: zeros.
  bool salvage = true;

  // What the last save in passes did.
  std::vector<PassRecord> passes;
  bool retryTimeRanOut = false;
};

}  // namespace sx::engine
