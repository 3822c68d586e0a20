#include "engine/format.h"

#include <algorithm>
#include <optional>

#include "disk/bios.h"
#include "disk/boot_sector.h"
#include "disk/fat.h"
#include "disk/root_directory.h"
#include "disk/sector_io.h"
#include "engine/change_watch.h"
#include "engine/disk_check.h"
#include "engine/fat_access.h"
#include "engine/kept_marks.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/session.h"
#include "engine/system_area.h"
#include "engine/walk.h"

namespace sx::engine {

namespace {

void DrawFormatReadoutsIfShown(Session& session) {
  session.engine.Draw().DrawFormatReadouts();
}

bool DriveFormatsTracks(const Session& session) {
  const disk::Backend* backend = session.io.device.GetBackend();
  return backend && backend->CanFormatTracks();
}

// Reads back `count` sectors written from `pos` on with the verify request, drawn as being
// verified.
Status VerifyWritten(Session& session, const Position& pos, int count) {
  DrawTransferCode(session, pos, count, SectorTestCode::kVerifying);
  YieldToWindow(session);
  return disk::SectorIo(session.io, disk::bios::kVerify, 0, count, pos.track, pos.head, pos.sector);
}

// A walk's outcome with what the format wrote and what its verify read back.
Outcome FormatOutcome(const SharedState& s, Ending ending, int formatted, int verified) {
  Outcome outcome = WalkOutcome(s, ending);
  outcome.formatted = formatted;
  outcome.verified = verified;
  return outcome;
}

}  // namespace

const char* const kCannotFormatTracksText =
    "This drive can't format disk tracks.\r\nUse QUICK FORMAT instead.";

Outcome FullFormat(Session& session) {
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  // A drive without a track format would fail every side and mark the whole range bad.
  if (!DriveFormatsTracks(session)) {
    ShowWarning(session, kCannotFormatTracksText);
    s.ActiveOperation = mode::kNone;
    return Refused();
  }
  if (disk::DiskChanged(session.io)) ResetSectorMap(session);
  if (!CheckDiskReadable(session)) {
    s.ActiveOperation = mode::kNone;
    return Refused();
  }
  Position pos{d.StartPosition() - 1, 0, 1};
  // Without track 0 the FAT written at the end keeps this disk's own entries for the tracks
  // outside the range: they must come from this disk, not from whatever the map last held.
  // With track 0 the marks kept are this disk's too.
  const bool coversTrackZero = pos.track == 0;
  if (!coversTrackZero) LoadDiskFat(session);
  // This disk's FAT as loaded: after a disk change, the disk in the drive must still hold it for
  // the map's FAT to be written onto it.
  const disk::PerSector<int> loadedFat = s.SectorFat;
  const std::optional<disk::Layout> loadedLayout = s.DiskLayout;
  if (coversTrackZero && s.FormatOptions[format_row::kKeepBad]) TakeDiskBadMarks(session);
  // The boot sector the check read is the old one: the reload after the format must not take
  // its layout.
  session.engine.LastBootCheck = EngineState::BootCheck::kNone;
  if (!coversTrackZero || s.FormatOptions[format_row::kKeepBad]) d.RedrawSectorMap();
  BeginOperation(session);
  // The check above took in a change made before GO; one met from here on ends the format.
  const ChangeWatch watch(session.engine);
  // The first side the drive refuses as write-protected ends the format the same way.
  const ProtectWatch protect(session.engine);
  s.SectorsPerRead = 1;
  d.DrawStepSelector();
  bool refused = false;
  bool changed = false;
  bool writeProtected = false;
  // With the verify row (the terminal's format sets it) every side formatted is read back; a
  // side that fails it is recorded and marked as one whose format failed.
  const bool verify = s.FormatOptions[format_row::kVerify];
  int formatted = 0;
  int verified = 0;
  // Head 0 of track 0 lays down the empty FAT, head 1 the empty root directory.
  bool emptyFatWritten = false;
  bool rootCleared = false;
  while (s.ActiveOperation == mode::kFormat && !s.OperationDone) {
    ShowPosition(session, pos.track, pos.head, 1);
    if (!TransferAllBad(s, pos.track, pos.head, 1, s.FormatOptions[format_row::kJumpBad])) {
      DrawTransferCode(session, pos, kSectorsPerSide, SectorTestCode::kWriting);
      YieldToWindow(session);
      Status result =
          FormatTrack(session, 0, pos.track, pos.head, s.FormatOptions[format_row::kKeepBad]);
      if (watch.Seen()) {
        // Another disk is in the drive: the user agreed to erase the one taken out, not this.
        changed = true;
        break;
      }
      if (protect.Seen()) {
        // Nothing of the side was written, and nothing more will be: no side is recorded bad.
        DrawRecordedTests(session, pos, kSectorsPerSide);
        writeProtected = true;
        break;
      }
      if (result != Status::kOk && !DriveFormatsTracks(session)) {
        // The drive refused the track format itself (a USB drive may): nothing was formatted,
        // so stop without marking sides bad or writing a FAT over the unformatted disk.
        refused = true;
        break;
      }
      if (pos.track == 0 && pos.head == 0) {
        NoteDataAreaCleared(session);
        emptyFatWritten = true;
      }
      if (pos.track == 0 && pos.head == 1) rootCleared = true;
      if (result == Status::kOk) {
        formatted += kSectorsPerSide;
        if (verify) {
          result = VerifyWritten(session, pos, kSectorsPerSide);
          if (watch.Seen()) {
            changed = true;
            break;
          }
          if (result == Status::kOk) verified += kSectorsPerSide;
        }
      }
      RecordTransferResult(session, pos.track, pos.head, 1, kSectorsPerSide, result);
      if (s.FormatOptions[format_row::kKeepBad] && disk::IsMediumFailure(result))
        MarkTransferBad(session, pos.track, pos.head, 1, kSectorsPerSide);
    }
    DrawFormatReadoutsIfShown(session);
    YieldToWindow(session);
    Position next{pos.track, pos.head, 1};
    if (!AdvancePosition(session, next)) s.OperationDone = true;
    pos = {next.track, next.head, 1};
    s.CurrentSector = SectorNumber(pos.track, pos.head, 1);
    ShowTimes(session);
  }
  if (refused) {
    disk::CloseDevice(session.io);
    ShowWarning(session, kCannotFormatTracksText);
    return FormatOutcome(s, Ending::kFailed, formatted, verified);
  }
  if (changed || writeProtected) {
    // Nothing more reaches the drive: no further side, no FAT, no root directory.
    s.FatChanged = false;
    disk::CloseDevice(session.io);
    ShowWarning(session, changed ? kDiskChangedMarksText : kWriteProtectedText);
    return FormatOutcome(s, Ending::kFailed, formatted, verified);
  }
  // The FAT is written whatever the marks, except over a map built from an unreadable FAT.
  // A range from track 0 stopped before its first side formatted nothing of the system area:
  // the FAT of the map would be written over the disk's own files.
  const bool systemAreaKept = coversTrackZero && !emptyFatWritten;
  bool writeFat = !session.engine.FatUnreadable && !systemAreaKept;
  // Without track 0 the disk's FAT is not formatted: after a disk change it is written only when
  // the disk in the drive still holds the FAT loaded at the start; over another disk it would
  // take that disk's files away.
  // A FAT that does not reach the disk fails the format: the disk's file system is not the one
  // the format made.
  bool fatFailed = false;
  if (writeFat && !coversTrackZero && session.engine.ChangeSinceFatLoad && loadedLayout &&
      !disk::DiskFatEquals(session.io, *loadedLayout, loadedFat)) {
    ShowWarning(session, kDiskChangedMarksText);
    writeFat = false;
    fatFailed = true;
  }
  // Without track 0 the FAT written keeps this disk's entries: not over copies that disagree.
  if (writeFat && !coversTrackZero && !FatCopiesAllowWrite(session)) writeFat = false;
  bool changedAtFatWrite = false;
  if (writeFat) {
    // A disk swapped in after the check above answers the FAT write with 6: the write stops
    // there, so none of the FAT lands on that disk.
    const ChangeWatch fatWatch(session.engine);
    const bool written = disk::WriteFatCopies(session.io, s, true);
    changedAtFatWrite = fatWatch.Seen() || protect.Seen();
    if (!written) {
      fatFailed = true;
      if (fatWatch.Seen())
        ShowWarning(session, kDiskChangedMarksText);
      else if (protect.Seen())
        ShowWarning(session, kWriteProtectedText);
      else
        ShowFatWriteError(session);
    }
  }
  // Stopped between the two sides of track 0: the old root directory would point into the
  // clusters the new FAT calls free.
  if (emptyFatWritten && !rootCleared && !changedAtFatWrite) disk::ClearRootDirectory(session.io);
  s.FatChanged = false;
  disk::CloseDevice(session.io);
  disk::ResetDrive(session.io);
  return FormatOutcome(s, fatFailed ? Ending::kFailed : WalkEnding(s), formatted, verified);
}

namespace {

// The boot sector, both FATs (from the map) and the empty root directory, each write made
// unless an earlier one met a disk change or a write-protected disk. True when all of them were
// written.
bool WriteSystemArea(Session& session, const ChangeWatch& watch, const ProtectWatch& protect) {
  const auto writingEnded = [&] { return watch.Seen() || protect.Seen(); };
  const bool bootWritten = disk::WriteBootSector(session.io) == disk::Status::kOk;
  if (writingEnded()) return false;
  const bool fatWritten = disk::WriteFatCopies(session.io, session.state, true);
  if (writingEnded()) return false;
  const bool rootCleared = disk::ClearRootDirectory(session.io);
  return bootWritten && fatWritten && rootCleared && !writingEnded();
}

}  // namespace

Outcome QuickFormat(Session& session) {
  SharedState& s = session.state;
  // The marks kept are those of the disk in the drive, not of the map loaded last.
  if (s.FormatOptions[format_row::kKeepBad]) TakeDiskBadMarks(session);
  BeginOperation(session);
  disk::ClearDataArea(s, s.FormatOptions[format_row::kKeepBad]);
  NoteDataAreaCleared(session);
  const ChangeWatch watch(session.engine);
  const ProtectWatch protect(session.engine);
  const bool systemAreaWritten = WriteSystemArea(session, watch, protect);
  // A write that met a disk change ends the format there: the disk now in the drive is not
  // the one the user agreed to erase. The warning names the FAT; a boot sector or root
  // directory that was not written leaves the file system as unusable. A write-protected disk
  // took none of it.
  if (watch.Seen())
    ShowWarning(session, kDiskChangedMarksText);
  else if (protect.Seen())
    ShowWarning(session, kWriteProtectedText);
  else if (!systemAreaWritten)
    ShowFatWriteError(session);
  Outcome outcome;
  if (systemAreaWritten) outcome.formatted = kLastRoot;
  if (systemAreaWritten && s.FormatOptions[format_row::kVerify]) {
    // The verify row reads the system area back, each side's part as one request: its sectors
    // are then the outcome's.
    for (const auto& [pos, count] : {std::pair{Position{0, 0, 1}, kSectorsPerSide},
                                     std::pair{Position{0, 1, 1}, kLastRoot - kSectorsPerSide}}) {
      const Status result = VerifyWritten(session, pos, count);
      RecordTransferResult(session, pos.track, pos.head, pos.sector, count, result);
      if (result == Status::kOk) outcome.verified += count;
    }
    for (int n = kBootSector; n <= kLastRoot; ++n) {
      if (s.SectorTest[n] == SectorTestCode::kGood) ++outcome.good;
      if (s.SectorTest[n] == SectorTestCode::kBad) ++outcome.unreadable;
    }
  }
  disk::CloseDevice(session.io);
  DrawFormatReadoutsIfShown(session);
  // Without the verify row nothing is tested: the outcome then carries no test counts.
  outcome.ending = systemAreaWritten ? Ending::kDone : Ending::kFailed;
  return outcome;
}

}  // namespace sx::engine
