#include "engine/format.h"

#include <algorithm>
#include <optional>

#include "disk/bios.h"
#include "disk/boot_sector.h"
#include "disk/disk_format.h"
#include "disk/fat.h"
#include "disk/root_directory.h"
#include "disk/sector_io.h"
#include "engine/change_watch.h"
#include "engine/disk_check.h"
#include "engine/fat_access.h"
#include "engine/format_end.h"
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
  return disk::SectorIo(session.io, disk::Op::kVerify, pos, count);
}

// A walk's outcome with what the format wrote and what its verify read back.
Outcome FormatOutcome(const SharedState& s, Ending ending, int formatted, int verified) {
  Outcome outcome = WalkOutcome(s, ending);
  outcome.formatted = formatted;
  outcome.verified = verified;
  return outcome;
}

}  // namespace

namespace {

// The full format's walk: every side of the range formatted (JUMP passes over sides all bad),
// read back with the verify row, recorded, and marked bad with the keep-marks row. A disk
// change, a write-protected disk or a drive that refuses the track format end it at once.
class FormatWalk final : public WalkPolicy {
 public:
  FormatWalk(Session& session, const Position& first)
      : WalkPolicy(Mode::kFormat, first),
        watch_(session.engine),
        protect_(session.engine),
        verify_(session.state.FormatOptions[format_row::kVerify]) {}

  FormatWalkEnd End() const { return end_; }
  bool EmptyFatWritten() const { return emptyFatWritten_; }
  bool RootCleared() const { return rootCleared_; }
  int Formatted() const { return formatted_; }
  int Verified() const { return verified_; }
  // A write refused as write-protected since the walk began.
  bool ProtectSeen() const { return protect_.Seen(); }

  // The course: whole sides, the size selector left at one side.
  int TransferSize(Session& session, const Position& /*at*/) override {
    return session.io.geometry.sectorsPerSide;
  }
  bool Advance(Session& session, Position& pos) override {
    const bool more = AdvancePosition(session, pos);
    pos.sector = 1;
    return more;
  }
  bool FollowsSizeSelector() const override { return false; }

  bool Skips(Session& session, const Transfer& t) override {
    const SharedState& s = session.state;
    return TransferAllMarkedBad(s, t.at.track, t.at.head, 1, s.FormatOptions[format_row::kJumpBad]);
  }
  Step Do(Session& session, const Transfer& t) override {
    const disk::Geometry& geometry = session.io.geometry;
    const Position& p = t.at;
    DrawTransferCode(session, p, geometry.sectorsPerSide, SectorTestCode::kWriting);
    YieldToWindow(session);
    Status result =
        FormatTrack(session, p.track, p.head, session.state.FormatOptions[format_row::kKeepBad]);
    if (watch_.Seen()) return EndWalk(FormatWalkEnd::kDiskChanged);
    if (protect_.Seen()) {
      // Nothing of the side was written, and nothing more will be: no side is recorded bad.
      DrawRecordedTests(session, p, geometry.sectorsPerSide);
      return EndWalk(FormatWalkEnd::kWriteProtected);
    }
    // The drive refused the track format itself (a USB drive may): nothing was formatted, so
    // stop without marking sides bad or writing a FAT over the unformatted disk.
    if (result != Status::kOk && !DriveFormatsTracks(session))
      return EndWalk(FormatWalkEnd::kTrackFormatRefused);
    // Head 0 of track 0 lays down the empty FAT, head 1 the empty root directory.
    if (p.track == 0 && p.head == 0) {
      NoteDataAreaCleared(session);
      emptyFatWritten_ = true;
    }
    if (p.track == 0 && p.head == 1) rootCleared_ = true;
    if (result == Status::kOk) {
      formatted_ += geometry.sectorsPerSide;
      // With the verify row (the terminal's format sets it) every side formatted is read back;
      // a side that fails it is recorded and marked as one whose format failed.
      if (verify_) {
        result = VerifyWritten(session, p, geometry.sectorsPerSide);
        if (watch_.Seen()) return EndWalk(FormatWalkEnd::kDiskChanged);
        if (result == Status::kOk) verified_ += geometry.sectorsPerSide;
      }
    }
    return Step::Result(result);
  }
  bool MarksBad(Session& session) override {
    return session.state.FormatOptions[format_row::kKeepBad];
  }
  void Finished(Session& session, const Transfer& /*t*/) override {
    DrawFormatReadoutsIfShown(session);
  }

 private:
  Step EndWalk(FormatWalkEnd end) {
    end_ = end;
    return Step::EndWalk();
  }

  const ChangeWatch watch_;
  const ProtectWatch protect_;
  const bool verify_;
  FormatWalkEnd end_ = FormatWalkEnd::kWalked;
  bool emptyFatWritten_ = false;
  bool rootCleared_ = false;
  int formatted_ = 0;
  int verified_ = 0;
};

// This disk's FAT as loaded before the walk: after a disk change, the disk in the drive must
// still hold it for the map's FAT to be written onto it.
struct LoadedFat {
  disk::PerSector<int> fat{};
  std::optional<disk::Layout> layout;
};

// Writes the map's FAT in every copy at the end of the format. A disk swapped in after the
// disk check answers the write with 6: the write stops there, so none of the FAT lands on that
// disk. False when the FAT did not reach the disk (the warning shown); `endedWriting` tells
// whether a change or a write-protected disk met it.
bool WriteFormatFat(Session& session, const FormatWalk& walk, bool& endedWriting) {
  const ChangeWatch fatWatch(session.engine);
  const bool written = disk::WriteFatCopies(session.io, session.state, true);
  endedWriting = fatWatch.Seen() || walk.ProtectSeen();
  if (!written) {
    if (fatWatch.Seen())
      ShowWarning(session, kDiskChangedMarksText);
    else if (walk.ProtectSeen())
      ShowWarning(session, kWriteProtectedText);
    else
      ShowFatWriteError(session);
  }
  return written;
}

// The end of the full format as DecideFormatFatEnd says. A FAT that does not reach the disk
// fails the format: the disk's file system is not the one the format made.
Outcome FinishFullFormat(Session& session, const FormatWalk& walk, bool coversTrackZero,
                         const LoadedFat& loaded) {
  SharedState& s = session.state;
  const FormatFatEnd end = DecideFormatFatEnd(
      {walk.End(), coversTrackZero, walk.EmptyFatWritten(), walk.RootCleared(),
       session.engine.FatUnreadable, session.engine.ChangeSinceFatLoad, loaded.layout.has_value()});
  const auto failed = [&] {
    return FormatOutcome(s, Ending::kFailed, walk.Formatted(), walk.Verified());
  };
  switch (end) {
    case FormatFatEnd::kCannotFormatTracks:
      disk::CloseDevice(session.io);
      ShowWarning(session, kCannotFormatTracksText);
      return failed();
    case FormatFatEnd::kEndedByChange:
    case FormatFatEnd::kEndedByProtect:
      // Nothing more reaches the drive: no further side, no FAT, no root directory.
      s.FatChanged = false;
      disk::CloseDevice(session.io);
      ShowWarning(session, end == FormatFatEnd::kEndedByChange ? kDiskChangedMarksText
                                                               : kWriteProtectedText);
      return failed();
    default:
      break;
  }
  bool fatFailed = false;
  bool endedWriting = false;
  switch (end) {
    case FormatFatEnd::kWriteKeptFatIfSameDisk:
      if (!disk::DiskFatEquals(session.io, *loaded.layout, loaded.fat)) {
        ShowWarning(session, kDiskChangedMarksText);
        fatFailed = true;
        break;
      }
      [[fallthrough]];
    case FormatFatEnd::kWriteKeptFat:
      // The FAT written keeps this disk's entries: not over copies that disagree.
      if (!FatCopiesAllowWrite(session)) break;
      [[fallthrough]];
    case FormatFatEnd::kWriteNewFat:
    case FormatFatEnd::kWriteNewFatAndRoot:
      fatFailed = !WriteFormatFat(session, walk, endedWriting);
      break;
    default:
      break;
  }
  if ((end == FormatFatEnd::kWriteNewFatAndRoot || end == FormatFatEnd::kClearRootOnly) &&
      !endedWriting)
    disk::ClearRootDirectory(session.io, s.VolumeLabel);
  s.FatChanged = false;
  disk::CloseDevice(session.io);
  disk::ResetDrive(session.io);
  return FormatOutcome(s, fatFailed ? Ending::kFailed : WalkEnding(s), walk.Formatted(),
                       walk.Verified());
}

}  // namespace

const char* const kCannotFormatTracksText =
    "This drive can't format disk tracks.\r\nUse QUICK FORMAT instead.";

std::string FormatRefusal(const disk::Geometry& disk) {
  if (disk == kFormattedGeometry) return {};
  return "The disk in the drive is " + disk::DescribeGeometry(disk) +
         "; FORMAT writes the 1.44 MB format only.";
}

bool FormatsThisDisk(Session& session) {
  const std::string refusal = FormatRefusal(session.io.geometry);
  if (refusal.empty()) return true;
  ShowWarning(session, refusal);
  return false;
}

Outcome FullFormat(Session& session) {
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  // A drive without a track format would fail every side and mark the whole range bad.
  if (!DriveFormatsTracks(session)) {
    ShowWarning(session, kCannotFormatTracksText);
    s.ActiveOperation = Mode::kNone;
    return Refused();
  }
  if (disk::DiskChanged(session.io)) ResetSectorMap(session);
  if (!FormatsThisDisk(session)) {
    s.ActiveOperation = Mode::kNone;
    return Refused();
  }
  if (!CheckDiskReadable(session)) {
    s.ActiveOperation = Mode::kNone;
    return Refused();
  }
  const Position first = RangeStart(session);
  // Without track 0 the FAT written at the end keeps this disk's own entries for the tracks
  // outside the range: they must come from this disk, not from whatever the map last held.
  // With track 0 the marks kept are this disk's too.
  const bool coversTrackZero = first.track == 0;
  if (!coversTrackZero) LoadDiskFat(session);
  const LoadedFat loaded{s.SectorFat, s.DiskLayout};
  if (coversTrackZero && s.FormatOptions[format_row::kKeepBad]) TakeDiskBadMarks(session);
  // The boot sector the check read is the old one: the reload after the format must not take
  // its layout.
  session.engine.LastBootCheck = EngineState::BootCheck::kNone;
  if (!coversTrackZero || s.FormatOptions[format_row::kKeepBad]) d.RedrawSectorMap();
  BeginOperation(session);
  // The check above took in a change made before GO; one met from here on ends the format, as
  // does the first side the drive refuses as write-protected.
  FormatWalk walk(session, first);
  s.SectorsPerRead = 1;
  d.DrawStepSelector();
  RunWalk(session, walk);
  return FinishFullFormat(session, walk, coversTrackZero, loaded);
}

namespace {

// The boot sector, both FATs (from the map) and the empty root directory, each write made
// unless an earlier one met a disk change or a write-protected disk. True when all of them were
// written.
bool WriteSystemArea(Session& session, const ChangeWatch& watch, const ProtectWatch& protect) {
  const auto writingEnded = [&] { return watch.Seen() || protect.Seen(); };
  const bool bootWritten =
      disk::WriteBootSector(session.io, session.state.VolumeLabel) == disk::Status::kOk;
  if (writingEnded()) return false;
  const bool fatWritten = disk::WriteFatCopies(session.io, session.state, true);
  if (writingEnded()) return false;
  const bool rootCleared = disk::ClearRootDirectory(session.io, session.state.VolumeLabel);
  return bootWritten && fatWritten && rootCleared && !writingEnded();
}

}  // namespace

Outcome QuickFormat(Session& session) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  if (!FormatsThisDisk(session)) {
    s.ActiveOperation = Mode::kNone;
    return Refused();
  }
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
    for (const auto& [pos, count] :
         {std::pair{Position{0, 0, 1}, geometry.sectorsPerSide},
          std::pair{Position{0, 1, 1}, kLastRoot - geometry.sectorsPerSide}}) {
      const Status result = VerifyWritten(session, pos, count);
      RecordTransferResult(session, pos, count, result);
      if (result == Status::kOk) outcome.verified += count;
    }
    for (int n = kBootSector; n <= kLastRoot; ++n) {
      if (s.SectorTest[n] == SectorTestCode::kGood) ++outcome.good;
      if (s.SectorTest[n] == SectorTestCode::kFailed) ++outcome.unreadable;
    }
  }
  disk::CloseDevice(session.io);
  DrawFormatReadoutsIfShown(session);
  // Without the verify row nothing is tested: the outcome then carries no test counts.
  outcome.ending = systemAreaWritten ? Ending::kDone : Ending::kFailed;
  return outcome;
}

}  // namespace sx::engine
