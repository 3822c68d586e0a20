#include "engine/save_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "disk/backends/image_lock.h"
#include "disk/bios.h"
#include "disk/image_file.h"
#include "disk/image_kind.h"
#include "disk/map_file.h"
#include "disk/sector_io.h"
#include "engine/change_watch.h"
#include "engine/earlier_image.h"
#include "engine/entry_reach.h"
#include "engine/fat_twin.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/session.h"
#include "engine/walk.h"

namespace sx::engine {

namespace fs = std::filesystem;

namespace {

void DrawSectorsLeft(Session& session, bool jump) {
  session.engine.Draw().ShowSectorsLeft(CountSectorsLeftToRead(session.state, jump));
}

void DrawReadsLeft(Session& session) {
  session.engine.Draw().ShowReadsLeft(session.state.RetryCounter);
}

// Where the image goes: the path itself, or the file a symbolic link names, so the link is
// kept. Empty when the path exists and is not a regular file (a device, a directory, a link
// to one): the save refuses it.
std::string ResolveTarget(const std::string& path) {
  std::error_code ec;
  const fs::file_status linkStatus = fs::symlink_status(path, ec);
  if (ec || !fs::exists(linkStatus)) return path;  // a new file
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return {};
  if (fs::is_symlink(linkStatus)) {
    const fs::path target = fs::canonical(path, ec);
    if (ec) return {};
    return target.string();
  }
  return path;
}

// The partial file may be a leftover of an earlier save; anything but a regular file there is
// refused like the target.
bool PartialUsable(const std::string& partial) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(partial, ec);
  if (ec || !fs::exists(status)) return true;
  return fs::is_regular_file(status);
}

// The file's bytes for one transfer: held sectors from the memory copy, a FAT sector its twin
// stands in for with the twin's bytes, every other sector zeros, never what a failed read left
// in the buffer. The map records held sectors as read and the others as `missing`.
void PrepareTransferForFile(SharedState& s, const std::vector<int>& standIns, const Position& pos,
                            int count, disk::SectorStates& states, disk::SectorState missing) {
  for (int i = 0; i < count; ++i) {
    const int n = SectorNumber(pos.track, pos.head, pos.sector + i);
    std::uint8_t* out = s.SectorBuffer.data() + i * kSectorSize;
    if (s.SectorHeld[n]) {
      std::memcpy(out, s.MemoryImage(n).data(), kSectorSize);
      states[n - 1] = disk::SectorState::kRead;
    } else if (std::find(standIns.begin(), standIns.end(), n) != standIns.end()) {
      std::memcpy(out, s.MemoryImage(n).data(), kSectorSize);
      states[n - 1] = missing;
    } else {
      std::memset(out, 0, kSectorSize);
      states[n - 1] = missing;
    }
  }
}

// A transfer given up still loses nothing that a request read good since the disk check (the
// check's boot sector, the FAT load's sectors): those sectors are held from that read.
void KeepSectorsReadBefore(Session& session, const Position& pos, int count) {
  SharedState& s = session.state;
  const GoodReads& reads = session.engine.ReadSinceCheck;
  for (int i = 0; i < count; ++i) {
    const int n = SectorNumber(pos.track, pos.head, pos.sector + i);
    if (s.SectorHeld[n] || !reads.Has(n)) continue;
    std::span<const std::uint8_t> bytes = reads.Bytes(n);
    std::copy(bytes.begin(), bytes.end(), s.MemoryImage(n).begin());
    s.SectorHeld[n] = true;
  }
}

// The test states of a transfer as its sectors went into the file: read (or held) good,
// unreadable bad, and a sector neither read nor held (a transfer JUMP skipped) not tested, so
// the map on screen, the counts and the map file say the same.
void RecordAsFiled(Session& session, const Position& pos, int count,
                   const disk::SectorStates& states) {
  std::array<SectorTestCode, kSectorsPerSide> tests{};
  for (int i = 0; i < count; ++i) {
    switch (states[SectorNumber(pos.track, pos.head, pos.sector + i) - 1]) {
      case disk::SectorState::kRead:
        tests[i] = SectorTestCode::kGood;
        break;
      case disk::SectorState::kUnreadable:
        tests[i] = SectorTestCode::kBad;
        break;
      case disk::SectorState::kNotRead:
        tests[i] = SectorTestCode::kNotTested;
        break;
    }
  }
  RecordSectorTests(session, pos.track, pos.head, pos.sector,
                    std::span<const SectorTestCode>(tests).first(static_cast<std::size_t>(count)));
}

// What the partial image holds so far, made durable: the image is flushed first, then its map
// file is replaced by one claiming exactly what was appended. A crash after this point keeps
// the work up to here. False when either step failed.
bool CheckpointPartial(disk::ImageFile& file, const std::string& partialMap,
                       const disk::SectorStates& states, std::int64_t currentPos) {
  return file.SyncImageFile() &&
         disk::WriteMapFileText(
             partialMap, disk::FormatMapFile(states, currentPos, disk::MapProgress::kStopped));
}

}  // namespace

const char* const kCannotWriteFileText = "Can't write the file provided.";

std::string SaveProblemText(SaveProblem problem, const std::string& workFile) {
  switch (problem) {
    case SaveProblem::kNone:
      break;
    case SaveProblem::kDiskChanged:
      return std::string("The disk was changed during the save.") + kLineBreak +
             "What was read is in " + workFile;
    case SaveProblem::kFileFailed:
      return std::string(kCannotWriteFileText) + kLineBreak + "What was saved is in " + workFile;
  }
  return {};
}

std::string PartialImagePath(const std::string& target) {
  return target + ".partial";
}

Outcome SaveDiskImage(Session& session) {
  SharedState& s = session.state;
  Display& d = session.engine.Draw();

  // The file is made before anything is read: a save that cannot be kept does not run. Its map
  // file claims nothing at first and then follows the work side by side (each side flushed
  // before it is claimed), so a crash leaves a partial image whose map claims only what it
  // holds.
  session.engine.LastSaveProblem = SaveProblem::kNone;
  const std::string target = ResolveTarget(s.SavedFileName);
  const std::string partial = target.empty() ? std::string() : PartialImagePath(target);
  const std::string partialMap = disk::MapFilePath(partial);
  // One run works on NAME at a time, from before its partial file is made to the end.
  std::unique_ptr<disk::ImageLock> lock;
  if (!target.empty() && disk::WorkLockPath(target) != session.engine.WorkLockHeld) {
    bool inUse = false;
    lock = disk::ImageLock::TakeWork(target, inUse);
    if (!lock) {
      ShowWarning(session, inUse ? disk::WorkInUseMessage(s.SavedFileName) : kCannotWriteFileText);
      return Refused();
    }
  }
  disk::SectorStates states = disk::AllSectors(disk::SectorState::kNotRead);
  // The walk's disk byte offset where the image starts, for the map's current position.
  const std::int64_t rangeStart =
      std::int64_t{SectorNumber(d.StartPosition() - 1, 0, 1) - 1} * kSectorSize;
  // A name ending in .img asks for a raw image of the whole disk, the range at its own place;
  // any other a saved image holding the range from its start.
  const bool raw = disk::ImageKindOfName(target, disk::ImageKind::kSaved) == disk::ImageKind::kRaw;
  const std::int64_t headerBytes = raw ? 0 : disk::kImageDataStart;
  disk::ImageFile file;
  if (target.empty() || !PartialUsable(partial) || !PartialUsable(partialMap)) {
    ShowWarning(session, kCannotWriteFileText);
    return Refused();
  }
  // An image NAME already holds is never made worse: of this disk, what it read is held and
  // not read again; of another disk, it is replaced only when the user says so.
  if (!TakeEarlierImage(session, target)) return Refused();
  const int created = raw ? file.CreateRawImageFile(partial, rangeStart, kDiskBytes)
                          : file.CreateImageFile(partial);
  if (created != 0 ||
      !disk::WriteMapFileText(partialMap,
                              disk::FormatMapFile(states, 0, disk::MapProgress::kStopped))) {
    ShowWarning(session, kCannotWriteFileText);
    return Refused();
  }
  // What the file holds of the walk, its header included.
  std::int64_t bytesWritten = headerBytes;
  bool readSinceCheckpoint = false;
  bool fileFailed = false;
  bool diskChanged = false;
  int recovered = 0;  // sectors read only after retries

  // Sectors are taken for free only from a FAT that was read: a map built from an unreadable
  // one may call sectors with data free.
  const bool jump = SaveJumps(s, session.engine.FatUnreadable);
  session.engine.FatStandIns.clear();
  // What the directory entries reach is not free, whatever the FAT says; it is found again once
  // a side has held more sectors (a directory read on the way may add entries).
  const bool mapFatKnown = !session.engine.FatUnreadable;
  PerSector<bool> reached = SectorsEntriesReach(s, mapFatKnown);
  bool heldSinceReach = false;
  Position pos{d.StartPosition() - 1, 0, 1};
  Status result = Status::kOk;
  s.RetryLimit = s.RetryCounter;
  BeginOperation(session);
  while (s.ActiveOperation == mode::kRecover && !s.OperationDone) {
    DrawSectorsLeft(session, jump);
    const int count = SectorsPerTransfer(s);
    if (!s.TransferShrunk) s.UserTransferStep = s.SectorsPerRead;
    ShowPosition(session, pos.track, pos.head, pos.sector);
    if ((TransferHoldsNoData(s, pos.track, pos.head, pos.sector, jump) ||
         TransferAllBad(s, pos.track, pos.head, pos.sector, jump)) &&
        !AnyReached(reached, pos.track, pos.head, pos.sector, count)) {
      // Nothing worth reading: saved as zeros (or as held), not held and not tested, so a
      // later save with JUMP off still reads it.
      PrepareTransferForFile(s, session.engine.FatStandIns, pos, count, states,
                             disk::SectorState::kNotRead);
      RecordAsFiled(session, pos, count, states);
    } else {
      result = Status::kOk;
      if (!TransferAllHeld(s, pos.track, pos.head, pos.sector, count)) {
        DrawTransferCode(session, pos, count, SectorTestCode::kReading);
        YieldToWindow(session);
        result = disk::SectorIo(session.io, disk::bios::kRead, 0, count, pos.track, pos.head,
                                pos.sector);
        readSinceCheckpoint = true;
        if (result == disk::Status::kDiskChanged) {
          diskChanged = true;  // another disk: nothing more of it goes into this image
          break;
        }
        if (result == Status::kOk) {
          HoldTransferData(s, pos.track, pos.head, pos.sector, count);
          heldSinceReach = true;
        }
      }
      if (result != Status::kOk && s.RetryCounter > 0) {
        if (!ShrinkTransfer(session, result, pos, s.RecoverOptions[recover_row::kSearch])) {
          s.RetryCounter -= 1;
          DrawReadsLeft(session);
        }
        continue;  // the same position again, nothing recorded or saved
      }
      if (result == Status::kOk && s.RetryCounter != s.RetryLimit) recovered += count;
      s.RetryCounter = s.RetryLimit;
      DrawReadsLeft(session);
      if (result != Status::kOk) KeepSectorsReadBefore(session, pos, count);
      if (result != Status::kOk &&
          TakeFatSectorsFromTwins(session, pos.track, pos.head, pos.sector, count) != Status::kOk) {
        diskChanged = true;
        break;
      }
      PrepareTransferForFile(s, session.engine.FatStandIns, pos, count, states,
                             disk::SectorState::kUnreadable);
      RecordAsFiled(session, pos, count, states);
      // A sector an entry reaches is never marked bad, even where the FAT calls it free.
      if (s.RecoverOptions[recover_row::kMarkBad] && disk::IsMediumFailure(result))
        MarkUnreachedBad(session, reached, pos.track, pos.head, pos.sector, count);
    }
    YieldToWindow(session);
    if (!file.WriteImageSectors(s.SectorBuffer, count)) {
      // The map file claims none of a transfer the file may hold only in part.
      for (int i = 0; i < count; ++i)
        states[SectorNumber(pos.track, pos.head, pos.sector + i) - 1] = disk::SectorState::kNotRead;
      fileFailed = true;
      break;  // ends as STOP ends it; the earlier image stays as it was
    }
    bytesWritten += std::int64_t{count} * kSectorSize;
    if (!AdvancePosition(session, pos)) s.OperationDone = true;
    // Once a side holding reads is in the file, the partial map file claims it, so a crash
    // loses at most the side under way. Sides only skipped cost no flush.
    if (!s.OperationDone && pos.sector == 1 && readSinceCheckpoint) {
      readSinceCheckpoint = false;
      if (!CheckpointPartial(file, partialMap, states, rangeStart + bytesWritten - headerBytes)) {
        fileFailed = true;
        break;
      }
    }
    if (!s.OperationDone && pos.sector == 1 && heldSinceReach) {
      heldSinceReach = false;
      reached = SectorsEntriesReach(s, mapFatKnown);
    }
    RestoreTransferSize(session, result, pos.sector);
    s.CurrentSector = SectorNumber(pos.track, pos.head, pos.sector);
    ShowTimes(session);
  }
  // Marks a write-protected disk refuses fail the save (the image is kept all the same).
  const ProtectWatch protect(session.engine);
  WriteFatIfChanged(session);

  // The data reaches the storage before any map file claims it. A close that loses data shows
  // as a file shorter than what was appended.
  if (!fileFailed) fileFailed = !file.SyncImageFile();
  file.CloseImageFile();
  std::error_code ec;
  if (!fileFailed) {
    const auto size = fs::file_size(partial, ec);
    fileFailed = ec || static_cast<std::int64_t>(size) != (raw ? kDiskBytes : bytesWritten);
  }
  const std::int64_t walked = bytesWritten - headerBytes;
  const bool finished = s.OperationDone && !diskChanged && !fileFailed;
  bool replaceFailed = false;
  // The partial image's map file first: if NAME cannot be replaced, NAME.partial is described.
  const std::string mapText =
      disk::FormatMapFile(states, rangeStart + walked,
                          finished ? disk::MapProgress::kFinished : disk::MapProgress::kStopped);
  if (!disk::WriteMapFileText(partialMap, mapText)) {
    fileFailed = true;
  } else if (finished && !session.engine.SaveFilesTakenOver) {
    const disk::Replacement replaced = disk::ReplaceImage(partial, target, mapText);
    fileFailed = replaced == disk::Replacement::kWorkKept;
    replaceFailed = replaced == disk::Replacement::kMapClaimsNothing;
  }
  disk::CloseDevice(session.io);
  DrawSectorsLeft(session, jump);
  // A stop shows nothing: the work so far is in NAME.partial, NAME as it was.
  const SaveProblem problem = diskChanged  ? SaveProblem::kDiskChanged
                              : fileFailed ? SaveProblem::kFileFailed
                                           : SaveProblem::kNone;
  session.engine.LastSaveProblem = problem;
  if (problem != SaveProblem::kNone) {
    if (!session.engine.SaveFilesTakenOver) ShowWarning(session, SaveProblemText(problem, partial));
  } else if (replaceFailed)
    ShowWarning(session, kCannotWriteFileText);
  const Ending ending = diskChanged || fileFailed || replaceFailed || protect.Seen()
                            ? Ending::kFailed
                            : WalkEnding(s);
  return WalkOutcome(s, ending, recovered);
}

}  // namespace sx::engine
