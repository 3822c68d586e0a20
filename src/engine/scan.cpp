#include "engine/scan.h"

#include "disk/bios.h"
#include "disk/sector_io.h"
#include "engine/change_watch.h"
#include "engine/entry_reach.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/session.h"
#include "engine/walk.h"

namespace sx::engine {

namespace {

Status Request(Session& session, disk::Op operation, int count, const Position& pos) {
  return disk::SectorIo(session.io, operation, pos, count);
}

// Tests one transfer as the options ask; returns the result of its last device request.
Status TestTransfer(Session& session, const Position& pos, int count) {
  SharedState& s = session.state;
  const auto& options = s.ScanOptions;
  Status result = Status::kOk;
  bool readFailed = false;
  if (options[scan_row::kRead]) {
    DrawTransferCode(session, pos, count, SectorTestCode::kReading);
    YieldToWindow(session);
    result = Request(session, disk::Op::kRead, count, pos);
    readFailed = result != Status::kOk;
    if (options[scan_row::kKeepInMemory] && result == Status::kOk)
      HoldTransferData(s, pos.track, pos.head, pos.sector, count);
  }
  if (options[scan_row::kWriteAndRead]) {
    // After a failed read the buffer does not hold the contents of sectors with data.
    if (!readFailed || TransferHoldsNoData(s, pos.track, pos.head, pos.sector, true)) {
      DrawTransferCode(session, pos, count, SectorTestCode::kWriting);
      YieldToWindow(session);
      result = Request(session, disk::Op::kWrite, count, pos);
      if (result == Status::kOk) {
        DrawTransferCode(session, pos, count, SectorTestCode::kReading);
        YieldToWindow(session);
        result = Request(session, disk::Op::kRead, count, pos);
      }
    }
  }
  if (options[scan_row::kVerify] && result == Status::kOk) {
    DrawTransferCode(session, pos, count, SectorTestCode::kVerifying);
    YieldToWindow(session);
    result = Request(session, disk::Op::kVerify, count, pos);
  }
  return result;
}

// SCAN's step: each transfer tested as the options ask, a failing one narrowed down with the
// search row, free sectors of a failed one marked with the mark row.
class ScanWalk final : public WalkPolicy {
 public:
  ScanWalk(Session& session, const Position& first)
      : WalkPolicy(Mode::kScan, first), protect_(session.engine) {}

  // The first write the drive refused as write-protected ended the walk.
  bool WriteProtected() const { return writeProtected_; }
  // A write refused as write-protected since the walk began, the FAT write's included.
  bool ProtectSeen() const { return protect_.Seen(); }

  bool Skips(Session& session, const Transfer& t) override {
    const SharedState& s = session.state;
    return TransferAllMarkedBad(s, t.at.track, t.at.head, t.at.sector,
                                s.ScanOptions[scan_row::kJumpBad]);
  }
  Step Do(Session& session, const Transfer& t) override {
    const Status result = TestTransfer(session, t.at, t.count);
    if (protect_.Seen()) {
      // The disk takes no write: the transfer is not recorded, nothing further is tried.
      DrawRecordedTests(session, t.at, t.count);
      writeProtected_ = true;
      return Step::EndWalk();
    }
    return Step::Result(result);
  }
  bool TriesAgain(Session& session, const Transfer& t, Status result) override {
    return ShrinkTransfer(session, result, t.at, session.state.ScanOptions[scan_row::kSearch]);
  }
  bool MarksBad(Session& session) override { return session.state.ScanOptions[scan_row::kMarkBad]; }
  void Mark(Session& session, const Transfer& t) override {
    MarkTransferBadUnlessReached(session, t.at, t.count);
  }

 private:
  const ProtectWatch protect_;
  bool writeProtected_ = false;
};

}  // namespace

Outcome ScanDisk(Session& session) {
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  const Position first = RangeStart(session);
  BeginOperation(session);
  ScanWalk walk(session, first);
  RunWalk(session, walk);
  const bool writeProtected = walk.WriteProtected();
  if (writeProtected) {
    // Nothing more is written, marks made before included: the disk would refuse them.
    s.FatChanged = false;
    if (s.TransferShrunk) {
      s.SectorsPerRead = s.UserTransferStep;
      s.TransferShrunk = false;
      d.DrawStepSelector();
    }
  } else {
    WriteFatIfChanged(session);
  }
  disk::CloseDevice(session.io);
  if (writeProtected) ShowWarning(session, kWriteProtectedText);
  // Marks the disk refused at the FAT write fail the scan as well (the warning was shown then).
  return WalkOutcome(s, walk.ProtectSeen() ? Ending::kFailed : WalkEnding(s));
}

}  // namespace sx::engine
