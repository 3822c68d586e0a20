#include "engine/scan.h"

#include "disk/bios.h"
#include "disk/sector_io.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/session.h"
#include "engine/walk.h"

namespace sx::engine {

namespace {

int Transfer(Session& session, int operation, int count, const Position& pos) {
  return disk::SectorIo(session.io, operation, 0, count, pos.track, pos.head, pos.sector);
}

// Tests one transfer as the options ask; returns the result of its last device request.
int TestTransfer(Session& session, const Position& pos, int count) {
  SharedState& s = session.state;
  const auto& options = s.ScanOptions;
  int result = 0;
  bool readFailed = false;
  if (options[scan_row::kRead]) {
    DrawTransferCode(session, pos, count, SectorTestCode::kReading);
    YieldToWindow(session);
    result = Transfer(session, disk::bios::kRead, count, pos);
    readFailed = result != 0;
    if (options[scan_row::kKeepInMemory] && result == 0)
      HoldTransferData(s, pos.track, pos.head, pos.sector, count);
  }
  if (options[scan_row::kWriteAndRead]) {
    // After a failed read the buffer does not hold the contents of sectors with data.
    if (!readFailed || TransferHoldsNoData(s, pos.track, pos.head, pos.sector, true)) {
      DrawTransferCode(session, pos, count, SectorTestCode::kWriting);
      YieldToWindow(session);
      result = Transfer(session, disk::bios::kWrite, count, pos);
      if (result == 0) {
        DrawTransferCode(session, pos, count, SectorTestCode::kReading);
        YieldToWindow(session);
        result = Transfer(session, disk::bios::kRead, count, pos);
      }
    }
  }
  if (options[scan_row::kVerify] && result == 0) {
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
  int result = 0;
  BeginOperation(session);
  while (s.ActiveOperation == mode::kScan && !s.OperationDone) {
    const int count = SectorsPerTransfer(s);
    if (!s.TransferShrunk) s.UserTransferStep = s.SectorsPerRead;
    ShowPosition(session, pos.track, pos.head, pos.sector);
    if (!TransferAllBad(s, pos.track, pos.head, pos.sector, s.ScanOptions[scan_row::kJumpBad])) {
      result = TestTransfer(session, pos, count);
      if (ShrinkTransfer(session, result, pos, s.ScanOptions[scan_row::kSearch])) continue;
      RecordTransferResult(session, pos.track, pos.head, pos.sector, count, result);
      if (s.ScanOptions[scan_row::kMarkBad] && disk::status::IsMediumFailure(result))
        MarkTransferBad(session, pos.track, pos.head, pos.sector, count);
    }
    YieldToWindow(session);
    if (!AdvancePosition(session, pos)) s.OperationDone = true;
    RestoreTransferSize(session, result, pos.sector);
    s.CurrentSector = SectorNumber(pos.track, pos.head, pos.sector);
    ShowTimes(session);
  }
  WriteFatIfChanged(session);
  disk::CloseDevice(session.io);
  return WalkOutcome(s, WalkEnding(s));
}

}  // namespace sx::engine
