#pragma once
// The walk SCAN, SAVE and FORMAT share (RunWalk) and the pieces it is made of: the position,
// drawing a transfer's cells with one code, the position advance with its end test, and the
// bad-sector search that shrinks a failing transfer and grows the size back once transfers
// succeed again.

#include "disk/bios.h"
#include "engine/shared_state.h"

namespace sx::engine {

struct Session;

using Position = disk::DiskPosition;

// Lets the window system run its pending events once (timers, painting, STOP).
void YieldToWindow(Session& session);

// Draws the outlines of the count sectors from pos with one cell code; in the compact views the
// side's summary cell with its highest stored state instead.
void DrawTransferCode(Session& session, const Position& pos, int count, SectorTestCode code);

// Draws the count sectors from pos with the test states recorded for them, as DrawTransferCode
// lays them out: a transfer given up before its result was recorded shows what it showed before.
void DrawRecordedTests(Session& session, const Position& pos, int count);

// Moves pos past the transfer just done (SectorsPerTransfer() sectors) and adds the chart's
// points; false when the range is finished, pos then being the range's last sector. The walk
// ends when the track equals the slider's END (read afresh) or reaches 80.
bool AdvancePosition(Session& session, Position& pos);

// True when the failed transfer is to be retried with the next smaller size.
bool ShrinkTransfer(Session& session, disk::Status error, const Position& pos, bool enabled);
// Grows the size back after the search; sector is that of the new position.
void RestoreTransferSize(Session& session, disk::Status error, int sector);

// The first position of the slider's range: its start track, head 0, sector 1.
Position RangeStart(Session& session);

// One transfer of a walk: where it starts and how many sectors it covers.
struct Transfer {
  Position at;
  int count = 0;
};

// What a policy's step made of a transfer: its result, or the end of the walk there (nothing
// recorded, nothing more tried, no yield).
struct Step {
  disk::Status status = disk::Status::kOk;
  bool endsWalk = false;

  static Step Result(disk::Status status) { return {status, false}; }
  static Step EndWalk() { return {disk::Status::kOk, true}; }
};

// What one operation's walk does at each turn of RunWalk. The walk is the same for all; the
// policy is the course (where the walk starts, each transfer's size, the step to the next
// transfer) and the per-transfer step with what is kept of it. The default course is the
// slider's range from `first` (RangeStart as GO found it) in transfers of the size selector's
// length, with the bad-sector search.
class WalkPolicy {
 public:
  // The walk goes on while ActiveOperation is `mode` (STOP changes it).
  WalkPolicy(Mode mode, const Position& first) : mode_(mode), first_(first) {}
  virtual ~WalkPolicy() = default;
  WalkPolicy(const WalkPolicy&) = delete;
  WalkPolicy& operator=(const WalkPolicy&) = delete;

  Mode RunMode() const { return mode_; }

  // The course. Where the walk starts.
  virtual Position First(Session& /*session*/) { return first_; }
  // The sectors of the transfer at `at`: the size selector's.
  virtual int TransferSize(Session& session, const Position& at);
  // Moves `pos` past the transfer just done; false when the course has ended (AdvancePosition).
  virtual bool Advance(Session& session, Position& pos);
  // Whether the transfer size follows the size selector with the bad-sector search (the size
  // chosen kept in UserTransferStep, grown back after a search by RestoreTransferSize).
  virtual bool FollowsSizeSelector() const { return true; }

  // Before the position is shown (SAVE: the sectors left).
  virtual void BeforeTransfer(Session& /*session*/) {}
  // A transfer not worth doing: Skipped is called instead of Do, nothing is recorded or marked.
  virtual bool Skips(Session& session, const Transfer& transfer) = 0;
  virtual void Skipped(Session& /*session*/, const Transfer& /*transfer*/) {}
  // The per-transfer action: the device requests for the transfer.
  virtual Step Do(Session& session, const Transfer& transfer) = 0;
  // True to do the same position again (narrowed down, or once more) with nothing recorded.
  virtual bool TriesAgain(Session& /*session*/, const Transfer& /*transfer*/,
                          disk::Status /*result*/) {
    return false;
  }
  // Records the transfer's result (every sector good or bad); false ends the walk there.
  virtual bool Record(Session& session, const Transfer& transfer, disk::Status result);
  // Whether a transfer failed on the medium has its free sectors marked bad, and the marking.
  virtual bool MarksBad(Session& session) = 0;
  virtual void Mark(Session& session, const Transfer& transfer);
  // After the transfer, done or skipped, before the yield (FORMAT: its read-outs).
  virtual void Finished(Session& /*session*/, const Transfer& /*transfer*/) {}
  // After the yield: the transfer's sectors go where the walk keeps them (SAVE: the image
  // file); false ends the walk there, before the advance.
  virtual bool Keep(Session& /*session*/, const Transfer& /*transfer*/) { return true; }
  // At the next position, before the clocks (SAVE: a side's checkpoint); false ends the walk.
  virtual bool Arrived(Session& /*session*/, const Position& /*pos*/) { return true; }

 private:
  Mode mode_;
  Position first_;
};

// Walks the policy's course transfer by transfer: shows the position, skips or does the
// transfer, tries it again as the policy says (the bad-sector search), records and marks its
// result, yields, advances (OperationDone set at the course's end), grows the size back and
// shows the clocks. Returns at the course's end, on STOP, or where the policy ends the walk.
// The start of the operation (BeginOperation) and its end are the operation's own.
void RunWalk(Session& session, WalkPolicy& policy);

}  // namespace sx::engine
