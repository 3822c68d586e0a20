/*
 * Walks the disk cylinder by cylinder and turns a fault plan into read requests: sectors that need
 * no reads of their own gather into runs, and a faulty one ends the run and is read alone. Its
 * further reads follow at once or wait in a second list appended after the walk.
 */
#include "bench/floor.h"

#include <algorithm>

#include "disk/layout.h"

namespace sx::bench {

namespace {

// Reads of sector number n that one who knows its fault makes: 0 for a sector without one.
int ReadsOf(const disk::FaultPlan& plan, int n, int retries) {
  const auto it = plan.sectors.find(n);
  if (it == plan.sectors.end()) return 0;
  const disk::SectorFault& fault = it->second;
  // With 2 retries, a weak count of 1 gives 2 reads and one of 5 is capped at 3.
  if (fault.weakCount > 0) return std::min(fault.weakCount + 1, retries + 1);
  return fault.failRead ? retries + 1 : 0;
}

}  // namespace

std::vector<ReplayRequest> FloorRequests(const disk::FaultPlan& plan, int retries,
                                         FloorOrder order) {
  std::vector<ReplayRequest> out;
  std::vector<ReplayRequest> later;
  auto faulty = [&](int n, int reads) {
    const int now = order == FloorOrder::kInPlace ? reads : 1;
    for (int i = 0; i < reads; ++i)
      (i < now ? out : later).push_back(ReadAt(n - 1, 1));
  };
  for (int cylinder = 0; cylinder < disk::kGeometry1440.tracks; ++cylinder) {
    const int first = cylinder * disk::kGeometry1440.SectorsPerTrack() + 1;
    const int end = first + disk::kGeometry1440.SectorsPerTrack();
    int runStart = first;
    for (int n = first; n <= end; ++n) {
      // The extra step at n == end only flushes the last run: with sector 5 faulty, cylinder 0
      // gives 1-4, 5, then 6-36.
      const int reads = n < end ? ReadsOf(plan, n, retries) : 0;
      if (n < end && reads == 0) continue;
      if (n > runStart) out.push_back(ReadAt(runStart - 1, n - runStart));
      if (n < end) faulty(n, reads);
      runStart = n + 1;
    }
  }
  out.insert(out.end(), later.begin(), later.end());
  return out;
}

}  // namespace sx::bench
