#pragma once
// The floor of a rescue: the cheapest request sequence of one who knows a plan's read faults in
// advance and reads what `--retries N` may read. Each good run of sectors (no read fault) is
// read whole, split only at the cylinder's end; each dead sector is read alone N + 1 times; a
// weak sector failing its first K reads is read alone until it gives in, K + 1 times, or
// N + 1 times when that is fewer. The two orders differ only in when the sectors with read
// faults get their further reads; the cheaper one, replayed through the same time model as
// every other sequence, is the floor.
#include <vector>

#include "bench/replay.h"
#include "disk/backends/fault_plan.h"

namespace sx::bench {

enum class FloorOrder {
  kInPlace,     // every read of a faulty sector at once, where the walk meets it
  kRetryAfter,  // one read of each faulty sector in the walk, its further reads after it
};

std::vector<ReplayRequest> FloorRequests(const disk::FaultPlan& plan, int retries,
                                         FloorOrder order);

}  // namespace sx::bench
