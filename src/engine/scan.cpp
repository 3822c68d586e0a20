#include "engine/scan.h"

#include "app/program.h"
#include "disk/bios.h"
#include "disk/sector_io.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/walk.h"

namespace sx::engine {

namespace {

int Transfer(Program& program, int operation, int count, const Position& pos) {
  return disk::SectorIo(program, operation, 0, count, pos.track, pos.head, pos.sector);
}

// Tests one transfer as the options ask; returns the result of its last device request.
int TestTransfer(Program& program, const Position& pos, int count) {
  SharedState& s = program.state;
  const auto& options = s.ScanOptions;
  int result = 0;
  bool readFailed = false;
  if (options[scan_row::kRead]) {
    DrawTransferCode(program, pos, count, test::kReading);
    YieldToWindow(program);
    result = Transfer(program, disk::bios::kRead, count, pos);
    readFailed = result != 0;
    if (options[scan_row::kKeepInMemory] && result == 0)
      HoldTransferData(s, pos.track, pos.head, pos.sector, count);
  }
  if (options[scan_row::kWriteAndRead]) {
    // After a failed read the buffer does not hold the contents of sectors with data.
    if (!readFailed || TransferHoldsNoData(s, pos.track, pos.head, pos.sector, true)) {
      DrawTransferCode(program, pos, count, test::kWriting);
      YieldToWindow(program);
      result = Transfer(program, disk::bios::kWrite, count, pos);
      if (result == 0) {
        DrawTransferCode(program, pos, count, test::kReading);
        YieldToWindow(program);
        result = Transfer(program, disk::bios::kRead, count, pos);
      }
    }
  }
  if (options[scan_row::kVerify] && result == 0) {
    DrawTransferCode(program, pos, count, test::kVerifying);
    YieldToWindow(program);
    result = Transfer(program, disk::bios::kVerify, count, pos);
  }
  return result;
}

}  // namespace

void ScanDisk(Program& program) {
  SharedState& s = program.state;
  Display& d = program.engine.Draw();
  Position pos{d.StartPosition() - 1, 0, 1};
  int result = 0;
  BeginOperation(program);
  while (s.ActiveOperation == mode::kScan && !s.OperationDone) {
    const int count = SectorsPerTransfer(s);
    if (!s.TransferShrunk) s.UserTransferStep = s.SectorsPerRead;
    ShowPosition(program, pos.track, pos.head, pos.sector);
    if (!TransferAllBad(s, pos.track, pos.head, pos.sector, s.ScanOptions[scan_row::kJumpBad])) {
      result = TestTransfer(program, pos, count);
      if (ShrinkTransfer(program, result, pos, s.ScanOptions[scan_row::kSearch])) continue;
      RecordTransferResult(program, pos.track, pos.head, pos.sector, count, result);
      if (s.ScanOptions[scan_row::kMarkBad] && disk::status::IsMediumFailure(result))
        MarkTransferBad(program, pos.track, pos.head, pos.sector, count);
    }
    YieldToWindow(program);
    if (!AdvancePosition(program, pos)) s.OperationDone = true;
    RestoreTransferSize(program, result, pos.sector);
    s.CurrentSector = SectorNumber(pos.track, pos.head, pos.sector);
    ShowTimes(program);
  }
  WriteFatIfChanged(program);
  disk::CloseDevice(program);
}

}  // namespace sx::engine
