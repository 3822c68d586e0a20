/*
 * Runs an operation over the disk one transfer at a time, with a policy object deciding what each
 * turn does. RunWalk holds the loop and the position; AdvancePosition moves it by the current
 * transfer size. When a transfer fails, ShrinkTransfer can step the size down for another try at
 * the same place, and RestoreTransferSize steps it back up as the walk moves on. These two work
 * through SectorsPerRead, TransferShrunk and UserTransferStep in the shared state.
 */
#include "engine/walk.h"

#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/session.h"

namespace sx::engine {

void YieldToWindow(Session& session) {
  session.host.Yield();
}

void DrawTransferCode(Session& session, const Position& pos, int count, SectorTestCode code) {
  Display& d = session.engine.Draw();
  for (int i = 0; i < count; ++i)
    d.DrawTestCell({pos.track, pos.head, pos.sector + i}, code);
}

void DrawRecordedTests(Session& session, const Position& pos, int count) {
  const disk::Geometry& geometry = session.io.geometry;
  Display& d = session.engine.Draw();
  const SharedState& s = session.state;
  for (int i = 0; i < count; ++i)
    d.DrawTestCell({pos.track, pos.head, pos.sector + i},
                   s.SectorTest[geometry.SectorNumberAt(pos) + i]);
}

bool AdvancePosition(Session& session, Position& pos) {
  const disk::Geometry& geometry = session.io.geometry;
  const int count = SectorsPerTransfer(session.state);
  Display& d = session.engine.Draw();
  pos.sector += count;
  // Smaller transfers add a chart point each; whole-side transfers add one below, when the track
  // is complete.
  if (count < geometry.sectorsPerSide) d.AddChartPoint();
  // With 18 sectors a side and transfers of 9, a step from sector 10 gives 19, so the next head
  // starts at sector 1.
  if (pos.sector > geometry.sectorsPerSide) {
    pos.sector = 1;
    pos.head += 1;
  }
  if (pos.head == geometry.heads) {
    pos.head = 0;
    pos.track += 1;
    if (count == geometry.sectorsPerSide) d.AddChartPoint();
  }
  if (pos.track == d.EndPosition() || pos.track == geometry.tracks) {
    pos = Position{pos.track - 1, 1, geometry.sectorsPerSide};
    return false;
  }
  return true;
}

bool ShrinkTransfer(Session& session, Status error, const Position& pos, bool enabled) {
  SharedState& s = session.state;
  // Once a search has begun it goes on even with `enabled` off; step 4, one sector, cannot shrink
  // further.
  if ((!enabled && !s.TransferShrunk) || error == Status::kOk || s.SectorsPerRead >= 4)
    return false;
  // The cells are cleared before the step changes, while SectorsPerTransfer still gives the failed
  // transfer's length.
  DrawTransferCode(session, pos, SectorsPerTransfer(s), SectorTestCode::kNotTested);
  s.SectorsPerRead += 1;
  session.engine.Draw().DrawStepSelector();
  s.TransferShrunk = true;
  return true;
}

void RestoreTransferSize(Session& session, Status error, int sector) {
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  // Outside a search the current step is the user's own choice, kept here to return to.
  if (!s.TransferShrunk) s.UserTransferStep = s.SectorsPerRead;
  // The new sector decides how far the size grows: 10 starts a half side of 18, 4, 7, 13 and 16
  // start groups of three, and other sectors go singly. After a failure the size stays.
  if (error == Status::kOk && s.TransferShrunk) {
    if (sector == 1) {
      s.SectorsPerRead = 1;
      s.TransferShrunk = false;
    } else if (sector == 10) {
      s.SectorsPerRead = 2;
    } else if (sector == 4 || sector == 7 || sector == 13 || sector == 16) {
      s.SectorsPerRead = 3;
    } else {
      s.SectorsPerRead = 4;
    }
    d.DrawStepSelector();
  }
  // A lower step is a larger transfer, so this stops growth at the user's size: with step 3
  // chosen, sector 10 gives 2, which goes back to 3 and ends the search.
  if (s.SectorsPerRead < s.UserTransferStep || s.OperationDone) {
    s.SectorsPerRead = s.UserTransferStep;
    s.TransferShrunk = false;
    d.DrawStepSelector();
  }
}

Position RangeStart(Session& session) {
  // StartPosition counts from 1 and tracks from 0, so 1 gives track 0.
  return Position{session.engine.Draw().StartPosition() - 1, 0, 1};
}

int WalkPolicy::TransferSize(Session& session, const Position& /*at*/) {
  return SectorsPerTransfer(session.state);
}

bool WalkPolicy::Advance(Session& session, Position& pos) {
  return AdvancePosition(session, pos);
}

bool WalkPolicy::Record(Session& session, const Transfer& transfer, Status result) {
  RecordTransferResult(session, transfer.at, transfer.count, result);
  return true;
}

void WalkPolicy::Mark(Session& session, const Transfer& transfer) {
  MarkTransferBad(session, transfer.at, transfer.count);
}

void RunWalk(Session& session, WalkPolicy& policy) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  Position pos = policy.First(session);
  // The last result a transfer gave: a skipped transfer leaves it for the size's growing back.
  Status result = Status::kOk;
  while (s.ActiveOperation == policy.RunMode() && !s.OperationDone) {
    policy.BeforeTransfer(session);
    const Transfer transfer{pos, policy.TransferSize(session, pos)};
    if (policy.FollowsSizeSelector() && !s.TransferShrunk) s.UserTransferStep = s.SectorsPerRead;
    ShowPosition(session, pos);
    if (policy.Skips(session, transfer)) {
      policy.Skipped(session, transfer);
    } else {
      const Step step = policy.Do(session, transfer);
      if (step.endsWalk) return;
      result = step.status;
      // `pos` has not moved, so the next turn takes the same place with the size read anew, and
      // without a yield.
      if (policy.TriesAgain(session, transfer, result)) continue;
      if (!policy.Record(session, transfer, result)) return;
      if (policy.MarksBad(session) && disk::IsMediumFailure(result)) policy.Mark(session, transfer);
    }
    policy.Finished(session, transfer);
    // STOP can arrive during the yield; the rest of this turn still runs unless the policy ends
    // it, and the loop test then sees the changed mode.
    YieldToWindow(session);
    if (!policy.Keep(session, transfer)) return;
    // The turn is finished even at the course's end, because RestoreTransferSize puts the user's
    // size back when it sees OperationDone.
    if (!policy.Advance(session, pos)) s.OperationDone = true;
    if (!policy.Arrived(session, pos)) return;
    if (policy.FollowsSizeSelector()) RestoreTransferSize(session, result, pos.sector);
    s.CurrentSector = geometry.SectorNumberAt(pos.track, pos.head, pos.sector);
    ShowTimes(session);
  }
}

}  // namespace sx::engine
