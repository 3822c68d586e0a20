#include "engine/edit.h"

#include <algorithm>

#include "app/program.h"
#include "disk/bios.h"
#include "disk/boot_sector.h"
#include "disk/root_directory.h"
#include "disk/sector_io.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/walk.h"

namespace sx::engine {

namespace {

// The byte a freshly formatted sector holds; the tick's buffer starts with it.
constexpr std::uint8_t kFiller = 0xF6;
constexpr int kTickBufferBytes = kSectorsPerSide * kSectorSize;

// The cursor and the transfer length a request works on, taken when it starts.
struct Cursor {
  Position pos;
  int count = 0;
};

Cursor CurrentCursor(const Program& program) {
  const SharedState& s = program.state;
  return {{s.EditTrack, s.EditHead, s.EditSector}, SectorsPerTransfer(s)};
}

int Transfer(Program& program, int operation, const Cursor& c) {
  return disk::SectorIo(program, operation, 0, c.count, c.pos.track, c.pos.head, c.pos.sector);
}

// Draws the edit cursor where it is now. A realignment still held will draw it itself: until
// then the cursor may not fit the new transfer length.
void DrawCursor(Program& program) {
  if (program.engine.EditAlignHeld) return;
  const Cursor c = CurrentCursor(program);
  if (c.count == 0 || c.pos.sector + c.count - 1 > kSectorsPerSide) return;
  DrawTransferCode(program, c.pos, c.count, test::kEditCursor);
}

void SetLamp(Program& program, int row, bool on) {
  program.state.EditOptions[row] = on;
  program.engine.Draw().DrawEditOptions();
}

void StartRun(Program& program) {
  SharedState& s = program.state;
  Display& d = program.engine.Draw();
  program.engine.EditRunning = true;
  program.engine.EditStopHeld = program.engine.EditAlignHeld = false;
  s.SectorTest.fill(test::kNotTested);
  s.SectorTest[0] = 0;
  d.RedrawSectorMap();
  d.ClearChart();
  disk::OpenDevice(program);
  s.EditTrack = d.StartPosition() - 1;
  s.EditHead = 0;
  s.EditSector = 1;
  DrawCursor(program);
  YieldToWindow(program);
  program.platform.StartTimer(kEditTimerId, kEditTimerIntervalMs, [&program] {
    if (program.state.ActiveOperation == mode::kEdit)
      EditAction(program, kEditTick);
    else
      program.platform.StopTimer(kEditTimerId);
  });
}

void FormatCursorSide(Program& program, const Cursor& c) {
  SharedState& s = program.state;
  SetLamp(program, edit_row::kFormatTrack, true);
  // The whole side, drawn and recorded with its own length; the user's transfer size stays.
  const Position side{c.pos.track, c.pos.head, 1};
  DrawTransferCode(program, side, kSectorsPerSide, test::kWriting);
  YieldToWindow(program);
  const bool keepBad = s.EditOptions[edit_row::kMarkBad];
  const int result = disk::FormatTrack(program, 0, side.track, side.head, keepBad);
  if (side.track == 0 && side.head == 0) {
    NoteDataAreaCleared(program);
    // The empty FAT just written needs the rest of the system area on head 1, which is not
    // formatted here: the second copy's last sector and an empty root directory.
    const disk::Backend* backend = program.disk.GetBackend();
    if (result == 0 || (backend && backend->CanFormatTracks()))
      disk::CompleteSystemAreaOnHead1(program);
  }
  RecordTransferResult(program, side.track, side.head, 1, kSectorsPerSide, result);
  if (s.EditOptions[edit_row::kMarkBad] && disk::status::IsMediumFailure(result))
    MarkTransferBad(program, side.track, side.head, 1, kSectorsPerSide);
  program.engine.Draw().DrawEditReadouts();
  SetLamp(program, edit_row::kFormatTrack, false);
  DrawCursor(program);
}

void OverwriteCursor(Program& program, const Cursor& c) {
  SharedState& s = program.state;
  SetLamp(program, edit_row::kOverwrite, true);
  DrawTransferCode(program, c.pos, c.count, test::kWriting);
  YieldToWindow(program);
  const bool keepBad = s.EditOptions[edit_row::kMarkBad];
  disk::PrepareOverwrite(program, c.pos.track, c.pos.head, c.pos.sector, c.count, keepBad);
  const int first = SectorNumber(c.pos.track, c.pos.head, c.pos.sector);
  const int last = first + c.count - 1;
  if (first <= kLastRoot && last >= kFirstFat1) NoteDataAreaCleared(program);
  int result = 0;
  // Sectors 2..18 are the FATs, already rewritten by the preparation.
  if (first == kBootSector)
    result =
        disk::SectorIo(program, disk::bios::kWrite, 0, 1, c.pos.track, c.pos.head, c.pos.sector);
  else if (first > kSectorsPerSide)
    result = Transfer(program, disk::bios::kWrite, c);
  // The zeros just written over the second FAT's last sector (19) would leave the two copies
  // different wherever the kept marks reach it: that sector is written again from the map.
  if (first == kLastFat2) disk::CompleteSystemAreaOnHead1(program);
  RecordTransferResult(program, c.pos.track, c.pos.head, c.pos.sector, c.count, result);
  if (s.EditOptions[edit_row::kMarkBad] && disk::status::IsMediumFailure(result))
    MarkTransferBad(program, c.pos.track, c.pos.head, c.pos.sector, c.count);
  program.engine.Draw().DrawEditReadouts();
  SetLamp(program, edit_row::kOverwrite, false);
  DrawCursor(program);
}

void SetCursorMarks(Program& program, const Cursor& c, bool bad) {
  const int lamp = bad ? edit_row::kSetBad : edit_row::kSetGood;
  SetLamp(program, lamp, true);
  YieldToWindow(program);
  if (bad)
    MarkTransferBad(program, c.pos.track, c.pos.head, c.pos.sector, c.count);
  else
    MarkTransferGood(program, c.pos.track, c.pos.head, c.pos.sector, c.count);
  program.engine.Draw().DrawEditReadouts();
  SetLamp(program, lamp, false);
  DrawCursor(program);
}

// True when the arrow keys moved the cursor away from `c` during a yield.
bool CursorLeft(const Program& program, const Cursor& c) {
  const Cursor now = CurrentCursor(program);
  return now.pos.track != c.pos.track || now.pos.head != c.pos.head ||
         now.pos.sector != c.pos.sector;
}

void TestCursor(Program& program, const Cursor& c) {
  SharedState& s = program.state;
  const auto& o = s.EditOptions;
  std::fill_n(s.SectorBuffer.begin(), kTickBufferBytes, kFiller);
  int result = 0;
  bool readGood = false;
  if (o[edit_row::kRead]) {
    DrawTransferCode(program, c.pos, c.count, test::kReading);
    YieldToWindow(program);
    // A key moved the cursor before anything was tested: the next tick tests the new place
    // instead of keeping the user waiting one more transfer on the old one.
    if (CursorLeft(program, c)) {
      DrawCursor(program);
      return;
    }
    result = Transfer(program, disk::bios::kRead, c);
    readGood = result == 0;
    if (o[edit_row::kKeepInMemory] && readGood)
      HoldTransferData(s, c.pos.track, c.pos.head, c.pos.sector, c.count);
  }
  // Written only when the buffer holds the sectors' own contents, or nothing of worth is there.
  if (o[edit_row::kWrite] &&
      (readGood || TransferHoldsNoData(s, c.pos.track, c.pos.head, c.pos.sector, true))) {
    DrawTransferCode(program, c.pos, c.count, test::kWriting);
    YieldToWindow(program);
    result = Transfer(program, disk::bios::kWrite, c);
  }
  if (o[edit_row::kVerify] && result == 0) {
    DrawTransferCode(program, c.pos, c.count, test::kVerifying);
    YieldToWindow(program);
    result = Transfer(program, disk::bios::kVerify, c);
  }
  if (o[edit_row::kMarkBad] && disk::status::IsMediumFailure(result))
    MarkTransferBad(program, c.pos.track, c.pos.head, c.pos.sector, c.count);
  if (o[edit_row::kRead] || o[edit_row::kWrite] || o[edit_row::kVerify]) {
    RecordTransferResult(program, c.pos.track, c.pos.head, c.pos.sector, c.count, result);
    DrawCursor(program);
    program.engine.Draw().DrawEditReadouts();
  }
}

void ShowCursor(Program& program, const Cursor& c) {
  ShowPosition(program, c.pos.track, c.pos.head, c.pos.sector);
  DrawCursor(program);
  YieldToWindow(program);
}

// The first sector of the transfer of `count` sectors that holds `sector`, so that the cursor
// fits the transfer length.
int AlignedSector(int sector, int count) {
  switch (count) {
    case 3:
      return (sector - 1) / 3 * 3 + 1;
    case 9:
      return sector < 6 ? 1 : 10;
    case 18:
      return 1;
    default:
      return sector;
  }
}

void AlignCursor(Program& program) {
  SharedState& s = program.state;
  s.EditSector = AlignedSector(s.EditSector, SectorsPerTransfer(s));
  ShowPosition(program, s.EditTrack, s.EditHead, s.EditSector);
}

void StopRun(Program& program) {
  program.platform.StopTimer(kEditTimerId);
  WriteFatIfChanged(program);
  disk::CloseDevice(program);
  program.engine.EditRunning = false;
  program.engine.EditStopHeld = program.engine.EditAlignHeld = false;
  program.engine.EditActionsHeld.clear();
  ReloadDisk(program);
}

// True when the cursor's transfer lies within its side (it always does once realigned).
bool FitsSide(const Cursor& c) {
  return c.count > 0 && c.pos.sector >= 1 && c.pos.sector + c.count - 1 <= kSectorsPerSide;
}

void RunRequest(Program& program, int code, const Cursor& c) {
  const bool onCursor =
      code == kEditOverwrite || code == kEditSetBad || code == kEditSetGood || code == kEditTick;
  if (onCursor && !FitsSide(c)) return;
  switch (code) {
    case kEditStart:
      StartRun(program);
      break;
    case kEditFormatTrack:
      FormatCursorSide(program, c);
      break;
    case kEditOverwrite:
      OverwriteCursor(program, c);
      break;
    case kEditSetBad:
    case kEditSetGood:
      SetCursorMarks(program, c, code == kEditSetBad);
      break;
    case kEditTick:
      TestCursor(program, c);
      break;
    case kEditShowCursor:
      ShowCursor(program, c);
      break;
    case kEditAlignCursor:
      AlignCursor(program);
      break;
    case kEditStop:
      StopRun(program);
      break;
    default:
      break;
  }
}

bool IsCursorAction(int code) {
  return code == kEditFormatTrack || code == kEditOverwrite || code == kEditSetBad ||
         code == kEditSetGood;
}

// Holds an action pressed while a request is in progress, at the cursor as the user saw it:
// a realignment still held applies to it too.
void HoldAction(Program& program, int code) {
  EngineState& e = program.engine;
  Cursor c = CurrentCursor(program);
  if (e.EditAlignHeld) c.pos.sector = AlignedSector(c.pos.sector, c.count);
  e.EditActionsHeld.push_back({code, c.pos.track, c.pos.head, c.pos.sector, c.count});
}

void Perform(Program& program, int code, const Cursor& c) {
  SharedState& s = program.state;
  EngineState& e = program.engine;
  const Cursor before = CurrentCursor(program);
  s.EditBusy = true;
  RunRequest(program, code, c);
  s.EditBusy = false;
  // The arrow keys moved the cursor meanwhile; their redraw request was dropped.
  const Cursor after = CurrentCursor(program);
  const bool moved = after.pos.track != before.pos.track || after.pos.head != before.pos.head ||
                     after.pos.sector != before.pos.sector;
  if (moved && e.EditRunning && !e.EditAlignHeld && code != kEditAlignCursor)
    ShowPosition(program, after.pos.track, after.pos.head, after.pos.sector);
  // What arrived meanwhile, in turn: the realignment, the actions in the order pressed, the
  // stop last.
  while (e.EditRunning && (e.EditAlignHeld || !e.EditActionsHeld.empty() || e.EditStopHeld)) {
    if (e.EditAlignHeld) {
      e.EditAlignHeld = false;
      Perform(program, kEditAlignCursor, CurrentCursor(program));
      Perform(program, kEditShowCursor, CurrentCursor(program));
    } else if (!e.EditActionsHeld.empty()) {
      const HeldEditAction held = e.EditActionsHeld.front();
      e.EditActionsHeld.pop_front();
      Perform(program, held.code, {{held.track, held.head, held.sector}, held.count});
    } else {
      e.EditStopHeld = false;
      Perform(program, kEditStop, CurrentCursor(program));
    }
  }
}

}  // namespace

void EditAction(Program& program, int code) {
  SharedState& s = program.state;
  EngineState& e = program.engine;
  if (code < kEditStart || code > kEditStop) return;
  if (s.EditBusy) {
    // Nothing the user asked for is lost: a stop, a realignment and every action press are
    // carried out when this request ends; a tick or a redraw is simply dropped.
    if (e.EditRunning && code == kEditStop) e.EditStopHeld = true;
    if (e.EditRunning && code == kEditAlignCursor) e.EditAlignHeld = true;
    if (e.EditRunning && IsCursorAction(code)) HoldAction(program, code);
    return;
  }
  // A stop of a run that has already ended has nothing left to do.
  if (code == kEditStop && !e.EditRunning) return;
  Perform(program, code, CurrentCursor(program));
}

}  // namespace sx::engine
