#include "engine/scan.h"

#include "app/program.h"
#include "disk/bios.h"
#include "disk/sector_io.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/walk.h"

namespace sx::engine {

namespace {

// ScanOptions rows.
constexpr int kRowRead = 4;
constexpr int kRowWriteAndRead = 5;
constexpr int kRowVerify = 6;
constexpr int kRowMarkBad = 7;
constexpr int kRowJumpBad = 8;
constexpr int kRowSearch = 9;
constexpr int kRowKeepInMemory = 10;

int Transfer(Program& program, int operation, int count, const Position& pos) {
  return disk::SectorIo(program, operation, 0, count, pos.track, pos.head, pos.sector);
}

// Tests one transfer as the options ask; returns the result of its last device request.
int TestTransfer(Program& program, const Position& pos, int count) {
  SharedState& s = program.state;
  const auto& options = s.ScanOptions;
  int result = 0;
  bool readFailed = false;
  if (options[kRowRead]) {
    DrawTransferCode(program, pos, count, test::kReading);
    YieldToWindow(program);
    result = Transfer(program, disk::bios::kRead, count, pos);
    readFailed = result != 0;
    if (options[kRowKeepInMemory] && result == 0)
      HoldTransferData(s, pos.track, pos.head, pos.sector, count);
  }
  if (options[kRowWriteAndRead]) {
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
  if (options[kRowVerify] && result == 0) {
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
    if (!TransferAllBad(s, pos.track, pos.head, pos.sector, s.ScanOptions[kRowJumpBad])) {
      result = TestTransfer(program, pos, count);
      if (ShrinkTransfer(program, result, pos, s.ScanOptions[kRowSearch])) continue;
      RecordTransferResult(program, pos.track, pos.head, pos.sector, count, result);
      if (s.ScanOptions[kRowMarkBad] && result != 0)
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
