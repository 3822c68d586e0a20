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
  Outcome o;
  o.ending = ending;
  first = std::max(first, 1);
  last = std::min(last, kSectorCount);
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
  o.recovered = std::min(recovered, o.good);
  return o;
}

Outcome WholeDiskOutcome(const SharedState& s, Ending ending) {
  return CountRange(s, ending, 1, kSectorCount);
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
