#include "engine/edit.h"

#include <algorithm>

#include "disk/bios.h"
#include "disk/boot_sector.h"
#include "disk/root_directory.h"
#include "disk/sector_io.h"
#include "engine/change_watch.h"
#include "engine/entry_reach.h"
#include "engine/messages.h"
#include "engine/operation.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/session.h"
#include "engine/system_area.h"
#include "engine/walk.h"

namespace sx::engine {

namespace {

// The byte a freshly formatted sector holds; the tick's buffer starts with it.
constexpr std::uint8_t kFiller = 0xF6;

// The cursor and the transfer length a request works on, taken when it starts.
struct Cursor {
  Position pos;
  int count = 0;
};

Cursor CurrentCursor(const Session& session) {
  const SharedState& s = session.state;
  return {{s.EditTrack, s.EditHead, s.EditSector}, SectorsPerTransfer(s)};
}

Status Transfer(Session& session, disk::Op operation, const Cursor& c) {
  return disk::SectorIo(session.io, operation, c.pos, c.count);
}

// Draws the edit cursor where it is now. A realignment still held will draw it itself: until
// then the cursor may not fit the new transfer length.
void DrawCursor(Session& session) {
  const disk::Geometry& geometry = session.io.geometry;
  if (session.engine.EditAlignHeld) return;
  const Cursor c = CurrentCursor(session);
  if (c.count == 0 || c.pos.sector + c.count - 1 > geometry.sectorsPerSide) return;
  DrawTransferCode(session, c.pos, c.count, SectorTestCode::kEditCursor);
}

void SetLamp(Session& session, int row, bool on) {
  session.state.EditOptions[row] = on;
  session.engine.Draw().DrawEditOptions();
}

void StartRun(Session& session) {
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  session.engine.EditRunning = true;
  session.engine.EntriesReach.reset();
  session.engine.EditStopHeld = session.engine.EditAlignHeld = false;
  session.engine.EditRunProtectsAtStart = session.engine.WriteProtectsSeen;
  s.SectorTest.fill(SectorTestCode::kNotTested);
  s.SectorTest[0] = {};
  d.RedrawSectorMap();
  d.ClearChart();
  disk::OpenDevice(session.io);
  s.EditTrack = d.StartPosition() - 1;
  s.EditHead = 0;
  s.EditSector = 1;
  DrawCursor(session);
  YieldToWindow(session);
  session.host.StartTimer(kEditTimerId, kEditTimerIntervalMs, [&session] {
    if (session.state.ActiveOperation == Mode::kEdit)
      EditAction(session, EditRequest::kTick);
    else
      session.host.StopTimer(kEditTimerId);
  });
}

// True when the drive has refused a write of this run as write-protected.
bool RunMetProtection(const Session& session) {
  return session.engine.WriteProtectsSeen != session.engine.EditRunProtectsAtStart;
}

// A write the drive refused as write-protected ends the run at once: nothing held is carried
// out, the stop comes next. `tell`: show "The disk is write-protected." (not yet shown).
void EndRunAtProtection(Session& session, bool tell) {
  EngineState& e = session.engine;
  if (tell) ShowWarning(session, kWriteProtectedText);
  e.EditActionsHeld.clear();
  e.EditAlignHeld = false;
  e.EditStopHeld = true;
}

void FormatCursorSide(Session& session, const Cursor& c) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  SetLamp(session, edit_row::kFormatTrack, true);
  // The whole side, drawn and recorded with its own length; the user's transfer size stays.
  const Position side{c.pos.track, c.pos.head, 1};
  DrawTransferCode(session, side, geometry.sectorsPerSide, SectorTestCode::kWriting);
  YieldToWindow(session);
  const bool keepBad = s.EditOptions[edit_row::kMarkBad];
  const ProtectWatch protect(session.engine);
  const Status result = FormatTrack(session, side.track, side.head, keepBad);
  if (protect.Seen()) {
    // Nothing is recorded or marked for the side; the run ends.
    DrawRecordedTests(session, side, geometry.sectorsPerSide);
    SetLamp(session, edit_row::kFormatTrack, false);
    EndRunAtProtection(session, true);
    return;
  }
  if (side.track == 0 && side.head == 0) {
    NoteDataAreaCleared(session);
    // The empty FAT just written needs the rest of the system area on head 1, which is not
    // formatted here: the second copy's last sector and an empty root directory.
    const disk::Backend* backend = session.io.device.GetBackend();
    if (result == Status::kOk || (backend && backend->CanFormatTracks()))
      disk::CompleteSystemAreaOnHead1(session.io, session.state);
  }
  RecordTransferResult(session, side, geometry.sectorsPerSide, result);
  if (s.EditOptions[edit_row::kMarkBad] && disk::IsMediumFailure(result))
    MarkTransferBadUnlessReached(session, side, geometry.sectorsPerSide);
  session.engine.Draw().DrawEditReadouts();
  SetLamp(session, edit_row::kFormatTrack, false);
  DrawCursor(session);
}

void OverwriteCursor(Session& session, const Cursor& c) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  SetLamp(session, edit_row::kOverwrite, true);
  DrawTransferCode(session, c.pos, c.count, SectorTestCode::kWriting);
  YieldToWindow(session);
  const bool keepBad = s.EditOptions[edit_row::kMarkBad];
  const ProtectWatch protect(session.engine);
  const bool prepared =
      PrepareOverwrite(session, c.pos.track, c.pos.head, c.pos.sector, c.count, keepBad);
  const int first = geometry.SectorNumberAt(c.pos.track, c.pos.head, c.pos.sector);
  const int last = first + c.count - 1;
  Status result = Status::kOk;
  if (prepared) {
    if (first <= kLastRoot && last >= kFirstFat1) NoteDataAreaCleared(session);
    // Sectors 2..18 are the FATs, already rewritten by the preparation.
    if (first == kBootSector)
      result = disk::SectorIo(session.io, disk::Op::kWrite, c.pos, 1);
    else if (first > geometry.sectorsPerSide)
      result = Transfer(session, disk::Op::kWrite, c);
  }
  if (protect.Seen()) {
    // Nothing is recorded or marked; the run ends (the FAT's refusal was told already).
    DrawRecordedTests(session, c.pos, c.count);
    SetLamp(session, edit_row::kOverwrite, false);
    EndRunAtProtection(session, prepared);
    return;
  }
  // The zeros just written over the second FAT's last sector (19) would leave the two copies
  // different wherever the kept marks reach it: that sector is written again from the map.
  if (first == kLastFat2) disk::CompleteSystemAreaOnHead1(session.io, session.state);
  RecordTransferResult(session, c.pos, c.count, result);
  if (s.EditOptions[edit_row::kMarkBad] && disk::IsMediumFailure(result))
    MarkTransferBadUnlessReached(session, c.pos, c.count);
  session.engine.Draw().DrawEditReadouts();
  SetLamp(session, edit_row::kOverwrite, false);
  DrawCursor(session);
}

void SetCursorMarks(Session& session, const Cursor& c, bool bad) {
  const int lamp = bad ? edit_row::kSetBad : edit_row::kSetGood;
  SetLamp(session, lamp, true);
  YieldToWindow(session);
  if (bad)
    MarkTransferBad(session, c.pos, c.count);
  else
    MarkTransferGood(session, c.pos, c.count);
  session.engine.Draw().DrawEditReadouts();
  SetLamp(session, lamp, false);
  DrawCursor(session);
}

// True when the arrow keys moved the cursor away from `c` during a yield.
bool CursorLeft(const Session& session, const Cursor& c) {
  const Cursor now = CurrentCursor(session);
  return now.pos.track != c.pos.track || now.pos.head != c.pos.head ||
         now.pos.sector != c.pos.sector;
}

void TestCursor(Session& session, const Cursor& c) {
  SharedState& s = session.state;
  const auto& o = s.EditOptions;
  // The tick's buffer: a whole side of the filler.
  std::fill_n(s.SectorBuffer.begin(), s.geometry.SideBytes(), kFiller);
  Status result = Status::kOk;
  bool readGood = false;
  if (o[edit_row::kRead]) {
    DrawTransferCode(session, c.pos, c.count, SectorTestCode::kReading);
    YieldToWindow(session);
    // A key moved the cursor before anything was tested: the next tick tests the new place
    // instead of keeping the user waiting one more transfer on the old one.
    if (CursorLeft(session, c)) {
      DrawCursor(session);
      return;
    }
    result = Transfer(session, disk::Op::kRead, c);
    readGood = result == Status::kOk;
    if (o[edit_row::kKeepInMemory] && readGood)
      HoldTransferData(s, c.pos.track, c.pos.head, c.pos.sector, c.count);
  }
  // Written only when the buffer holds the sectors' own contents, or nothing of worth is there.
  if (o[edit_row::kWrite] &&
      (readGood || TransferHoldsNoData(s, c.pos.track, c.pos.head, c.pos.sector, true))) {
    DrawTransferCode(session, c.pos, c.count, SectorTestCode::kWriting);
    YieldToWindow(session);
    const ProtectWatch protect(session.engine);
    result = Transfer(session, disk::Op::kWrite, c);
    if (protect.Seen()) {
      // The transfer is not recorded, nothing under it marked; the run ends.
      DrawRecordedTests(session, c.pos, c.count);
      EndRunAtProtection(session, true);
      return;
    }
  }
  if (o[edit_row::kVerify] && result == Status::kOk) {
    DrawTransferCode(session, c.pos, c.count, SectorTestCode::kVerifying);
    YieldToWindow(session);
    result = Transfer(session, disk::Op::kVerify, c);
  }
  if (o[edit_row::kMarkBad] && disk::IsMediumFailure(result))
    MarkTransferBadUnlessReached(session, c.pos, c.count);
  if (o[edit_row::kRead] || o[edit_row::kWrite] || o[edit_row::kVerify]) {
    RecordTransferResult(session, c.pos, c.count, result);
    DrawCursor(session);
    session.engine.Draw().DrawEditReadouts();
  }
}

void ShowCursor(Session& session, const Cursor& c) {
  ShowPosition(session, c.pos);
  DrawCursor(session);
  YieldToWindow(session);
}

// The first sector of the transfer of `count` sectors that holds `sector`, so that the cursor
// fits the transfer length: for three sectors the three that hold it, for half a side the first
// half while the cursor is in its first five sectors and else the second, for a whole side the
// side.
int AlignedSector(const disk::Geometry& geometry, int sector, int count) {
  constexpr int kThreeSectors = 3;
  constexpr int kFirstHalfThrough = 5;
  const int half = geometry.sectorsPerSide / 2;
  if (count == kThreeSectors) return (sector - 1) / kThreeSectors * kThreeSectors + 1;
  if (count == half) return sector <= kFirstHalfThrough ? 1 : half + 1;
  if (count == geometry.sectorsPerSide) return 1;
  return sector;
}

void AlignCursor(Session& session) {
  SharedState& s = session.state;
  s.EditSector = AlignedSector(s.geometry, s.EditSector, SectorsPerTransfer(s));
  ShowPosition(session, {s.EditTrack, s.EditHead, s.EditSector});
}

Outcome StopRun(Session& session) {
  session.host.StopTimer(kEditTimerId);
  // After a write refused as write-protected nothing more is written, the marks neither.
  if (RunMetProtection(session))
    session.state.FatChanged = false;
  else
    WriteFatIfChanged(session);
  disk::CloseDevice(session.io);
  session.engine.EditRunning = false;
  session.engine.EditStopHeld = session.engine.EditAlignHeld = false;
  session.engine.EditActionsHeld.clear();
  // What the run tested, before the reload forgets it; a write refused as write-protected
  // (also the FAT's at this stop) fails the run.
  const Outcome outcome =
      WholeDiskOutcome(session.state, RunMetProtection(session) ? Ending::kFailed : Ending::kDone);
  ReloadDisk(session);
  return outcome;
}

// The run's end, handled as every operation's, and then told to the front end.
void ReportRunEnd(Session& session, const Outcome& outcome) {
  EndOperation(session, outcome);
  if (session.engine.EditRunEnded) session.engine.EditRunEnded(outcome);
}

// True when the cursor's transfer lies within its side (it always does once realigned).
bool FitsSide(const disk::Geometry& geometry, const Cursor& c) {
  return c.count > 0 && c.pos.sector >= 1 && c.pos.sector + c.count - 1 <= geometry.sectorsPerSide;
}

void RunRequest(Session& session, EditRequest code, const Cursor& c) {
  const bool onCursor = code == EditRequest::kOverwrite || code == EditRequest::kSetBad ||
                        code == EditRequest::kSetGood || code == EditRequest::kTick;
  if (onCursor && !FitsSide(session.io.geometry, c)) return;
  switch (code) {
    case EditRequest::kStart:
      StartRun(session);
      break;
    case EditRequest::kFormatTrack:
      FormatCursorSide(session, c);
      break;
    case EditRequest::kOverwrite:
      OverwriteCursor(session, c);
      break;
    case EditRequest::kSetBad:
    case EditRequest::kSetGood:
      SetCursorMarks(session, c, code == EditRequest::kSetBad);
      break;
    case EditRequest::kTick:
      TestCursor(session, c);
      break;
    case EditRequest::kShowCursor:
      ShowCursor(session, c);
      break;
    case EditRequest::kAlignCursor:
      AlignCursor(session);
      break;
    default:
      break;
  }
}

bool IsCursorAction(EditRequest code) {
  return code == EditRequest::kFormatTrack || code == EditRequest::kOverwrite ||
         code == EditRequest::kSetBad || code == EditRequest::kSetGood;
}

// Holds an action pressed while a request is in progress, at the cursor as the user saw it:
// a realignment still held applies to it too.
void HoldAction(Session& session, EditRequest code) {
  EngineState& e = session.engine;
  Cursor c = CurrentCursor(session);
  if (e.EditAlignHeld) c.pos.sector = AlignedSector(session.io.geometry, c.pos.sector, c.count);
  e.EditActionsHeld.push_back({code, c.pos, c.count});
}

void Perform(Session& session, EditRequest code, const Cursor& c) {
  SharedState& s = session.state;
  EngineState& e = session.engine;
  const Cursor before = CurrentCursor(session);
  if (code == EditRequest::kStop) {
    // The run's end is reported once nothing is in progress any more; nothing held is left.
    s.EditBusy = true;
    const Outcome outcome = StopRun(session);
    s.EditBusy = false;
    ReportRunEnd(session, outcome);
    return;
  }
  s.EditBusy = true;
  RunRequest(session, code, c);
  s.EditBusy = false;
  // The arrow keys moved the cursor meanwhile; their redraw request was dropped.
  const Cursor after = CurrentCursor(session);
  const bool moved = after.pos.track != before.pos.track || after.pos.head != before.pos.head ||
                     after.pos.sector != before.pos.sector;
  if (moved && e.EditRunning && !e.EditAlignHeld && code != EditRequest::kAlignCursor)
    ShowPosition(session, after.pos);
  // What arrived meanwhile, in turn: the realignment, the actions in the order pressed, the
  // stop last.
  while (e.EditRunning && (e.EditAlignHeld || !e.EditActionsHeld.empty() || e.EditStopHeld)) {
    if (e.EditAlignHeld) {
      e.EditAlignHeld = false;
      Perform(session, EditRequest::kAlignCursor, CurrentCursor(session));
      Perform(session, EditRequest::kShowCursor, CurrentCursor(session));
    } else if (!e.EditActionsHeld.empty()) {
      const HeldEditAction held = e.EditActionsHeld.front();
      e.EditActionsHeld.pop_front();
      Perform(session, held.code, {held.pos, held.count});
    } else {
      e.EditStopHeld = false;
      Perform(session, EditRequest::kStop, CurrentCursor(session));
    }
  }
}

}  // namespace

void EditAction(Session& session, EditRequest code) {
  SharedState& s = session.state;
  EngineState& e = session.engine;
  if (s.EditBusy) {
    // Nothing the user asked for is lost: a stop, a realignment and every action press are
    // carried out when this request ends; a tick or a redraw is simply dropped.
    if (e.EditRunning && code == EditRequest::kStop) e.EditStopHeld = true;
    if (e.EditRunning && code == EditRequest::kAlignCursor) e.EditAlignHeld = true;
    if (e.EditRunning && IsCursorAction(code)) HoldAction(session, code);
    return;
  }
  // A stop of a run that has already ended has nothing left to do.
  if (code == EditRequest::kStop && !e.EditRunning) return;
  Perform(session, code, CurrentCursor(session));
}

}  // namespace sx::engine
