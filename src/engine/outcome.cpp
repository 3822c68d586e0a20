/*
 * Tallies the sector test states into an Outcome, one loop serving both the walked range and the
 * whole disk, without changing the shared state.
 */
#include "engine/outcome.h"

#include <algorithm>

namespace sx::engine {

std::string_view EndingName(Ending ending) {
  switch (ending) {
    case Ending::kDone:
      return "done";
    case Ending::kStopped:
      return "stopped";
    case Ending::kRefused:
      return "refused";
    case Ending::kFailed:
      return "failed";
  }
  return "failed";
}

namespace {

Outcome CountRange(const SharedState& s, Ending ending, int first, int last) {
  const disk::Geometry& geometry = s.geometry;
  Outcome o;
  o.ending = ending;
  // Sectors count from 1, so the range is clamped to 1..Sectors(); one that ends up empty leaves
  // every count 0.
  first = std::max(first, 1);
  last = std::min(last, geometry.Sectors());
  for (int n = first; n <= last; ++n) {
    if (s.SectorTest[n] == SectorTestCode::kGood)
      ++o.good;
    else if (s.SectorTest[n] == SectorTestCode::kFailed)
      ++o.unreadable;
    else
      ++o.notRead;
  }
  return o;
}

}  // namespace

Outcome WalkOutcome(const SharedState& s, Ending ending, int recovered) {
  Outcome o = CountRange(s, ending, s.StartSector, s.EndSector);
  // Recovered sectors are a part of the good ones, hence the cap: 5 passed in with 3 counted good
  // gives 3.
  o.recovered = std::min(recovered, o.good);
  return o;
}

Outcome WholeDiskOutcome(const SharedState& s, Ending ending) {
  const disk::Geometry& geometry = s.geometry;
  return CountRange(s, ending, 1, geometry.Sectors());
}

Ending WalkEnding(const SharedState& s) {
  return s.OperationDone ? Ending::kDone : Ending::kStopped;
}

Outcome Refused() {
  Outcome o;
  o.ending = Ending::kRefused;
  return o;
}

}  // namespace sx::engine
