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

Status Transfer(Session& session, int operation, int count, const Position& pos) {
  return disk::SectorIo(session.io, operation, 0, count, pos.track, pos.head, pos.sector);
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
    result = Transfer(session, disk::bios::kRead, count, pos);
    readFailed = result != Status::kOk;
    if (options[scan_row::kKeepInMemory] && result == Status::kOk)
      HoldTransferData(s, pos.track, pos.head, pos.sector, count);
  }
  if (options[scan_row::kWriteAndRead]) {
    // After a failed read the buffer does not hold the contents of sectors with data.
    if (!readFailed || TransferHoldsNoData(s, pos.track, pos.head, pos.sector, true)) {
      DrawTransferCode(session, pos, count, SectorTestCode::kWriting);
      YieldToWindow(session);
      result = Transfer(session, disk::bios::kWrite, count, pos);
      if (result == Status::kOk) {
        DrawTransferCode(session, pos, count, SectorTestCode::kReading);
        YieldToWindow(session);
        result = Transfer(session, disk::bios::kRead, count, pos);
      }
    }
  }
  if (options[scan_row::kVerify] && result == Status::kOk) {
    DrawTransferCode(session, pos, count, SectorTestCode::kVerifying);
    YieldToWindow(session);
    result = Transfer(session, disk::bios::kVerify, count, pos);
  }
  return result;
}

}  // namespace

Outcome ScanDisk(Session& session) {
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  Position pos{d.StartPosition() - 1, 0, 1};
  Status result = Status::kOk;
  BeginOperation(session);
  const ProtectWatch protect(session.engine);
  bool writeProtected = false;
  while (s.ActiveOperation == mode::kScan && !s.OperationDone) {
    const int count = SectorsPerTransfer(s);
    if (!s.TransferShrunk) s.UserTransferStep = s.SectorsPerRead;
    ShowPosition(session, pos.track, pos.head, pos.sector);
    if (!TransferAllBad(s, pos.track, pos.head, pos.sector, s.ScanOptions[scan_row::kJumpBad])) {
      result = TestTransfer(session, pos, count);
      if (protect.Seen()) {
        // The disk takes no write: the transfer is not recorded, nothing further is tried.
        DrawRecordedTests(session, pos, count);
        writeProtected = true;
        break;
      }
      if (ShrinkTransfer(session, result, pos, s.ScanOptions[scan_row::kSearch])) continue;
      RecordTransferResult(session, pos.track, pos.head, pos.sector, count, result);
      if (s.ScanOptions[scan_row::kMarkBad] && disk::IsMediumFailure(result))
        MarkTransferBadUnlessReached(session, pos.track, pos.head, pos.sector, count);
    }
    YieldToWindow(session);
    if (!AdvancePosition(session, pos)) s.OperationDone = true;
    RestoreTransferSize(session, result, pos.sector);
    s.CurrentSector = SectorNumber(pos.track, pos.head, pos.sector);
    ShowTimes(session);
  }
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
  return WalkOutcome(s, protect.Seen() ? Ending::kFailed : WalkEnding(s));
}

}  // namespace sx::engine
