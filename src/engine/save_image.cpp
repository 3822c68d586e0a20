#include "engine/save_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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
#include "engine/rescue_course.h"
#include "engine/seek_retries.h"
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
// stands in for with the twin's bytes, a sector whose failed reads handed bytes over with their
// majority (unless `salvaged` is null), every other sector zeros, never what a failed read left
// in the buffer. The map records held sectors as read and the others as `missing`.
void PrepareTransferForFile(SharedState& s, const std::vector<int>& standIns,
                            const SalvagedReads* salvaged, const Position& pos, int count,
                            disk::SectorStates& states, disk::SectorState missing) {
  const disk::Geometry& geometry = s.geometry;
  for (int i = 0; i < count; ++i) {
    const int n = geometry.SectorNumberAt(pos.track, pos.head, pos.sector + i);
    std::uint8_t* out = s.SectorBuffer.data() + i * geometry.sectorBytes;
    if (s.SectorHeld[n]) {
      std::memcpy(out, s.MemoryImage(n).data(), geometry.sectorBytes);
      states[n] = disk::SectorState::kRead;
    } else if (std::find(standIns.begin(), standIns.end(), n) != standIns.end()) {
      std::memcpy(out, s.MemoryImage(n).data(), geometry.sectorBytes);
      states[n] = missing;
    } else if (const std::vector<std::uint8_t> majority =
                   salvaged ? salvaged->Majority(n) : std::vector<std::uint8_t>();
               majority.size() == std::size_t(geometry.sectorBytes)) {
      std::memcpy(out, majority.data(), majority.size());
      states[n] = missing;
    } else {
      std::memset(out, 0, geometry.sectorBytes);
      states[n] = missing;
    }
  }
}

// What a failed read handed over of its failing sector, kept for the salvage.
void KeepFailedSectorBytes(Session& session, const Position& pos) {
  const disk::ReadStop stop = disk::LastReadStop(session.io);
  if (!stop.FailedSectorData()) return;
  const disk::Geometry& geometry = session.io.geometry;
  const int good = stop.GoodSectors();
  session.engine.Salvaged.Add(
      geometry.SectorNumberAt(pos.track, pos.head, pos.sector + good),
      std::span<const std::uint8_t>(session.io.buffer)
          .subspan(std::size_t(good) * geometry.sectorBytes, std::size_t(geometry.sectorBytes)));
}

// A transfer given up still loses nothing that a request read good since the disk check (the
// check's boot sector, the FAT load's sectors): those sectors are held from that read.
void KeepSectorsReadBefore(Session& session, const Position& pos, int count) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  const GoodReads& reads = session.engine.ReadSinceCheck;
  for (int i = 0; i < count; ++i) {
    const int n = geometry.SectorNumberAt(pos.track, pos.head, pos.sector + i);
    if (s.SectorHeld[n] || !reads.Has(n)) continue;
    std::span<const std::uint8_t> bytes = reads.Bytes(n);
    std::copy(bytes.begin(), bytes.end(), s.MemoryImage(n).begin());
    s.SectorHeld[n] = true;
  }
}

// A save in passes holds from the start what the disk check and the FAT load read good, so its
// walk does not read those sectors again.
void HoldSectorsReadSinceCheck(Session& session) {
  SharedState& s = session.state;
  const GoodReads& reads = session.engine.ReadSinceCheck;
  for (int n = 1; n <= session.io.geometry.Sectors(); ++n) {
    if (s.SectorHeld[n] || !reads.Has(n)) continue;
    std::span<const std::uint8_t> bytes = reads.Bytes(n);
    std::copy(bytes.begin(), bytes.end(), s.MemoryImage(n).begin());
    s.SectorHeld[n] = true;
  }
}

// How many sectors of a failed read came through before the failing one, where the drive can
// tell; none where it cannot (the search then narrows the transfer down).
std::optional<int> GoodSectorsBeforeFailure(const Session& session) {
  const disk::ReadStop stop = disk::LastReadStop(session.io);
  if (!stop.Known()) return std::nullopt;
  return stop.GoodSectors();
}

Position PositionOfNumber(const disk::Geometry& geometry, int n) {
  const disk::DiskPosition at = geometry.PositionOfSector(n);
  return Position{at.track, at.head, at.sector};
}

// The test states of a transfer as its sectors went into the file: read (or held) good,
// unreadable bad, and a sector neither read nor held (a transfer JUMP skipped) not tested, so
// the map on screen, the counts and the map file say the same.
void RecordAsFiled(Session& session, const Position& pos, int count,
                   const disk::SectorStates& states) {
  const disk::Geometry& geometry = session.io.geometry;
  std::array<SectorTestCode, disk::kMaxSectorsPerSide> tests{};
  for (int i = 0; i < count; ++i) {
    switch (states[geometry.SectorNumberAt(pos.track, pos.head, pos.sector + i)]) {
      case disk::SectorState::kRead:
        tests[i] = SectorTestCode::kGood;
        break;
      case disk::SectorState::kUnreadable:
        tests[i] = SectorTestCode::kFailed;
        break;
      case disk::SectorState::kNotRead:
        tests[i] = SectorTestCode::kNotTested;
        break;
    }
  }
  RecordSectorTests(session, pos,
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

namespace {

// The files of one save: NAME, the NAME.partial written with its map file, and NAME's work
// lock, held from before the partial file is made to the end.
struct SaveFiles {
  std::string target;
  std::string partial;
  std::string partialMap;
  // A name ending in .img asks for a raw image of the whole disk, the range at its own place;
  // any other a saved image holding the range from its start.
  bool raw = false;
  // The walk's disk byte offset where the image starts, for the map's current position.
  std::int64_t rangeStart = 0;
  std::int64_t headerBytes = 0;
  std::unique_ptr<disk::ImageLock> lock;
  disk::ImageFile file;
};

// Makes the files before anything is read: a save that cannot be kept does not run. The map
// file claims nothing at first and then follows the work side by side (each side flushed
// before it is claimed), so a crash leaves a partial image whose map claims only what it
// holds. False (the warning shown) when the save is refused, also by `beforeWalk`; `changed`
// tells whether a disk change was met while the earlier image and `beforeWalk` read the disk.
bool OpenSaveFiles(Session& session, SaveFiles& files, const std::function<bool()>& beforeWalk,
                   bool& changed) {
  const disk::Geometry& geometry = session.io.geometry;
  const SharedState& s = session.state;
  files.target = ResolveTarget(s.SavedFileName);
  files.partial = files.target.empty() ? std::string() : PartialImagePath(files.target);
  files.partialMap = disk::MapFilePath(files.partial);
  // One run works on NAME at a time, from before its partial file is made to the end.
  if (!files.target.empty() && disk::WorkLockPath(files.target) != session.engine.WorkLockHeld) {
    bool inUse = false;
    files.lock = disk::ImageLock::TakeWork(files.target, inUse);
    if (!files.lock) {
      ShowWarning(session, inUse ? disk::WorkInUseMessage(s.SavedFileName) : kCannotWriteFileText);
      return false;
    }
  }
  files.rangeStart =
      std::int64_t{geometry.SectorNumberAt(session.engine.Draw().StartPosition() - 1, 0, 1) - 1} *
      geometry.sectorBytes;
  files.raw = disk::ImageKindOfName(files.target, disk::ImageKind::kSaved) == disk::ImageKind::kRaw;
  files.headerBytes = files.raw ? 0 : disk::kImageDataStart;
  if (files.target.empty() || !PartialUsable(files.partial) || !PartialUsable(files.partialMap)) {
    ShowWarning(session, kCannotWriteFileText);
    return false;
  }
  // An image NAME already holds is never made worse: of this disk, what it read is held and
  // not read again; of another disk, it is replaced only when the user says so.
  const ChangeWatch change(session.engine);
  if (!TakeEarlierImage(session, files.target)) return false;
  if (beforeWalk && !beforeWalk()) return false;
  changed = change.Seen();
  files.file.SetDiskGeometry(geometry);
  const int created =
      files.raw ? files.file.CreateRawImageFile(files.partial, files.rangeStart, geometry.Bytes())
                : files.file.CreateImageFile(files.partial);
  if (created != 0 ||
      !disk::WriteMapFileText(
          files.partialMap,
          disk::FormatMapFile(disk::AllSectors(disk::SectorState::kNotRead, geometry), 0,
                              disk::MapProgress::kStopped))) {
    ShowWarning(session, kCannotWriteFileText);
    return false;
  }
  return true;
}

// The save's walk: each transfer read unless held (or, with JUMP, not worth reading), a failing
// one read again up to RetryCounter times, the head moved away and back after every K-th failed
// read (where the drive names the failing sector, the sectors before it taken and the failing
// one read again alone before the sectors after it; otherwise narrowed down first with the
// search row, and with a count of 0 in any case: taking a failed transfer's good sectors is no
// retry), its FAT sectors taken from their twins, and every transfer appended to the partial
// image, each side claimed in its map file once it is flushed.
//
// In passes (EngineState::Rescue, the terminal's rescue) the course is a RescueCourse instead:
// what the disk check read is held, the read pass reads every transfer once with no retries
// (a failed one narrowed down to its failing sectors), and the retry passes read the sectors
// still unreadable one a request, each transfer written at its own place in the file; the FAT
// twins stand in and the marks are made once the passes are over.
class SaveWalk final : public WalkPolicy {
 public:
  SaveWalk(Session& session, SaveFiles& files)
      : WalkPolicy(Mode::kRecover, RangeStart(session)),
        files_(files),
        // Sectors are taken for free only from a FAT that was read: a map built from an
        // unreadable one may call sectors with data free.
        jump_(SaveJumps(session.state, session.engine.FatUnreadable)),
        mapFatKnown_(!session.engine.FatUnreadable),
        passes_(session.engine.Rescue.inPasses),
        geometry_(session.io.geometry),
        seeks_(session.engine.Rescue.seekRetries) {
    session.engine.FatStandIns.clear();
    session.engine.Salvaged.Clear();
    if (passes_) {
      HoldSectorsReadSinceCheck(session);
      session.engine.Rescue.passes.clear();
      session.engine.Rescue.retryTimeRanOut = false;
    }
    // What the directory entries reach is not free, whatever the FAT says; it is found again
    // once a side has held more sectors (a directory read on the way may add entries).
    reached_ = SectorsEntriesReach(session.state, mapFatKnown_);
    if (passes_) {
      std::vector<Span> readPass = ReadPass(session);
      course_.emplace(std::move(readPass), session.state.RetryCounter, readsBefore_, geometry_);
    }
  }

  // Before the operation begins, so the first thing shown is the read pass.
  void BeginPasses(Session& session) {
    if (passes_) BeginPass(session);
  }

  Position First(Session& session) override {
    if (!passes_) return WalkPolicy::First(session);
    side_ = PositionOfNumber(geometry_, course_->Current().first);
    return side_;
  }
  int TransferSize(Session& session, const Position& at) override {
    if (passes_) return course_->Current().count;
    if (!located_.empty()) return located_.front().count;
    return WalkPolicy::TransferSize(session, at);
  }
  bool Advance(Session& session, Position& pos) override {
    if (!passes_) {
      if (!located_.empty()) {
        located_.pop_front();
        if (!located_.empty()) {
          pos = PositionOfNumber(geometry_, located_.front().first);
          return true;
        }
        pos = locatedAt_;  // the transfer is done: on from where it began
      }
      return WalkPolicy::Advance(session, pos);
    }
    const int pass = course_->Pass();
    const bool more = course_->Next(lastRead_);
    if (!more || course_->Pass() != pass) EndPass(session);
    // At the end the walk stands on the range's last sector, wherever the retries were.
    const Position rangeEnd{session.engine.Draw().EndPosition() - 1, geometry_.heads - 1,
                            geometry_.sectorsPerSide};
    if (!more) {
      pos = rangeEnd;
      return false;
    }
    if (course_->Pass() == 1 && pass == 0) retryStart_ = DriveTime(session);
    if (course_->Pass() > 0 && RetryTimeOut(session)) {
      // Everything read so far is kept; the sectors still unreadable stay so.
      session.engine.Rescue.retryTimeRanOut = true;
      EndPass(session);
      course_->End();
      pos = rangeEnd;
      return false;
    }
    if (course_->Pass() != pass) BeginPass(session);
    ShowPass(session);
    pos = PositionOfNumber(geometry_, course_->Current().first);
    return true;
  }
  bool FollowsSizeSelector() const override { return !passes_; }

  void BeforeTransfer(Session& session) override { DrawSectorsLeft(session, jump_); }
  bool Skips(Session& session, const Transfer& t) override {
    if (passes_) return course_->Current().kind != Span::Kind::kRead;
    const SharedState& s = session.state;
    const Position& p = t.at;
    return (TransferHoldsNoData(s, p.track, p.head, p.sector, jump_) ||
            TransferAllMarkedBad(s, p.track, p.head, p.sector, jump_)) &&
           !AnyReached(session.io.geometry, reached_, p.track, p.head, p.sector, t.count);
  }
  void Skipped(Session& session, const Transfer& t) override {
    // Nothing worth reading: saved as zeros (or as held), not held and not tested, so a later
    // save with JUMP off still reads it. In passes: held sectors as read, sectors left for the
    // retry passes as unreadable.
    const bool unreadable = passes_ && course_->Current().kind == Span::Kind::kUnreadable;
    lastRead_ = false;
    PrepareTransferForFile(
        session.state, session.engine.FatStandIns, Salvage(session), t.at, t.count, states_,
        unreadable ? disk::SectorState::kUnreadable : disk::SectorState::kNotRead);
    RecordAsFiled(session, t.at, t.count, states_);
  }
  Step Do(Session& session, const Transfer& t) override {
    SharedState& s = session.state;
    const Position& p = t.at;
    if (TransferAllHeld(s, p.track, p.head, p.sector, t.count)) return Step::Result(Status::kOk);
    if (passes_ && course_->Pass() > 0 && !MoveAwayIfDue(session, p)) return Step::EndWalk();
    DrawTransferCode(session, p, t.count, SectorTestCode::kReading);
    YieldToWindow(session);
    const Status result = disk::SectorIo(session.io, disk::Op::kRead, p, t.count);
    seeks_.HeadOn(p.track);
    if (result != Status::kOk) KeepFailedSectorBytes(session, p);
    readSinceCheckpoint_ = true;
    if (result == disk::Status::kDiskChanged) {
      diskChanged_ = true;  // another disk: nothing more of it goes into this image
      return Step::EndWalk();
    }
    if (result == Status::kOk) {
      HoldTransferData(s, p.track, p.head, p.sector, t.count);
      heldSinceReach_ = true;
    }
    return Step::Result(result);
  }
  bool TriesAgain(Session& session, const Transfer& t, Status result) override {
    SharedState& s = session.state;
    if (result == Status::kOk) return false;
    if (passes_) return Narrow(session, t, result);
    if (Locate(session, t)) return true;
    // The good sectors of a failed transfer are no retry: with a count of 0 they are still
    // searched for, where the drive cannot tell where it stopped.
    const bool search = s.RecoverOptions[recover_row::kSearch] || s.RetryLimit == 0;
    if (located_.empty() && ShrinkTransfer(session, result, t.at, search)) return true;
    if (s.RetryCounter <= 0) return false;
    s.RetryCounter -= 1;
    // Every K-th failed read in place is followed by the head moved away and back.
    const int n = geometry_.SectorNumberAt(t.at);
    seeks_.ReadFailed(n, t.at.track);
    if (seeks_.Due(n, s.RetryLimit - s.RetryCounter)) {
      seeks_.MovedAwayAndBack(n);
      if (disk::SectorIo(session.io, disk::Op::kSeek, t.at, 0) == Status::kDiskChanged) {
        diskChanged_ = true;
        return false;
      }
    }
    DrawReadsLeft(session);
    ShowTimes(session);  // the clocks run on while a place is read again
    return true;         // the same position again, nothing recorded or saved
  }
  bool Record(Session& session, const Transfer& t, Status result) override {
    SharedState& s = session.state;
    if (passes_) return RecordInPass(session, t, result);
    if (result == Status::kOk && s.RetryCounter != s.RetryLimit) recovered_ += t.count;
    s.RetryCounter = s.RetryLimit;
    DrawReadsLeft(session);
    if (result != Status::kOk) KeepSectorsReadBefore(session, t.at, t.count);
    if (result != Status::kOk && TakeFatSectorsFromTwins(session, t.at.track, t.at.head,
                                                         t.at.sector, t.count) != Status::kOk) {
      diskChanged_ = true;
      return false;
    }
    PrepareTransferForFile(s, session.engine.FatStandIns, Salvage(session), t.at, t.count, states_,
                           disk::SectorState::kUnreadable);
    RecordAsFiled(session, t.at, t.count, states_);
    return true;
  }
  bool MarksBad(Session& session) override {
    // In passes a sector is marked only once every pass has failed it.
    return !passes_ && session.state.RecoverOptions[recover_row::kMarkBad];
  }
  void Mark(Session& session, const Transfer& t) override {
    // A sector an entry reaches is never marked bad, even where the FAT calls it free.
    MarkUnreachedBad(session, reached_, t.at, t.count);
  }
  bool Keep(Session& session, const Transfer& t) override {
    const disk::Geometry& geometry = session.io.geometry;
    const std::int64_t walkedAt = passes_ ? WalkedOffset(t.at) : bytesWritten_;
    // Each transfer at its own place: the window's walk goes in order, but the pieces of a
    // transfer whose failing sector the drive named may have any length.
    const bool written = files_.file.WriteImageSectorsAt(
        session.state.SectorBuffer, t.count, walkedAt + (files_.raw ? files_.rangeStart : 0));
    if (!written) {
      // The map file claims none of a transfer the file may hold only in part.
      for (int i = 0; i < t.count; ++i)
        states_[geometry.SectorNumberAt(t.at.track, t.at.head, t.at.sector + i)] =
            disk::SectorState::kNotRead;
      fileFailed_ = true;
      return false;  // ends as STOP ends it; the earlier image stays as it was
    }
    bytesWritten_ =
        std::max(bytesWritten_, walkedAt + std::int64_t{t.count} * geometry.sectorBytes);
    return true;
  }
  bool Arrived(Session& session, const Position& pos) override {
    const SharedState& s = session.state;
    // Once a side holding reads is in the file, the partial map file claims it, so a crash
    // loses at most the side under way (in the retry passes: the sector under way). Sides only
    // skipped cost no flush.
    const bool sideDone =
        passes_ ? course_->Pass() > 0 || pos.track != side_.track || pos.head != side_.head
                : pos.sector == 1;
    side_ = pos;
    if (!s.OperationDone && sideDone && readSinceCheckpoint_) {
      readSinceCheckpoint_ = false;
      if (!CheckpointPartial(files_.file, files_.partialMap, states_,
                             files_.rangeStart + bytesWritten_ - files_.headerBytes)) {
        fileFailed_ = true;
        return false;
      }
    }
    if (!s.OperationDone && sideDone && heldSinceReach_) {
      heldSinceReach_ = false;
      reached_ = SectorsEntriesReach(s, mapFatKnown_);
    }
    return true;
  }

  // After the walk: the FAT's marks, the partial image made durable and, when the walk ran to
  // its end, made NAME; what went wrong said.
  Outcome Finish(Session& session);
  // A disk change met before the walk: it ends the save as one met by a read does.
  void DiskChangedBeforeWalk() { diskChanged_ = true; }

 private:
  // The read pass's spans: the range in transfers of the size selector, a transfer JUMP would
  // skip skipped whole, the others split where sectors are held or known to be unreadable.
  std::vector<Span> ReadPass(Session& session) {
    const SharedState& s = session.state;
    const PerSector<bool>& known = session.engine.Rescue.knownUnreadable;
    // A sector the disk check's reads found unreadable alone is as good as known.
    const PerSector<int>& failed = session.engine.FailedAloneSinceCheck;
    const int size = SectorsPerTransfer(s);
    const int last = geometry_.SectorNumberAt(session.engine.Draw().EndPosition() - 1,
                                              geometry_.heads - 1, geometry_.sectorsPerSide);
    std::vector<Span> spans;
    for (int n = geometry_.SectorNumberAt(RangeStart(session).track, 0, 1); n <= last; n += size) {
      const Position p = PositionOfNumber(geometry_, n);
      if ((TransferHoldsNoData(s, p.track, p.head, p.sector, jump_) ||
           TransferAllMarkedBad(s, p.track, p.head, p.sector, jump_)) &&
          !AnyReached(geometry_, reached_, p.track, p.head, p.sector, size)) {
        spans.push_back(Span{n, size, Span::Kind::kSkipped});
        continue;
      }
      std::vector<SectorNeed> needs;
      for (int i = 0; i < size; ++i)
        needs.push_back(known[n + i]          ? SectorNeed::kUnreadable
                        : s.SectorHeld[n + i] ? SectorNeed::kHeld
                        : failed[n + i] > 0   ? SectorNeed::kUnreadable
                                              : SectorNeed::kRead);
      for (const Span& span : SplitTransfer(n, size, needs))
        spans.push_back(span);
      for (int i = 0; i < size; ++i)
        if (failed[n + i] > 0 && !s.SectorHeld[n + i]) readsBefore_[n + i] = failed[n + i];
    }
    return spans;
  }

  // The window's save after a failed read of several sectors whose failing one the drive
  // named: the sectors before it are held and taken as read, the failing one is read alone (and
  // again in place), then the sectors after it. False where the drive cannot tell.
  bool Locate(Session& session, const Transfer& t) {
    const std::optional<int> good = GoodSectorsBeforeFailure(session);
    if (!good || t.count < 2) return false;
    if (located_.empty())
      locatedAt_ = t.at;
    else
      located_.pop_front();
    if (*good > 0) {
      HoldTransferData(session.state, t.at.track, t.at.head, t.at.sector, *good);
      heldSinceReach_ = true;
    }
    DrawTransferCode(session, t.at, t.count, SectorTestCode::kNotTested);
    std::vector<Span> rest =
        AfterFailedRead(Span{geometry_.SectorNumberAt(t.at), t.count}, good, true);
    for (Span& span : rest)
      if (span.kind == Span::Kind::kUnreadable) span.kind = Span::Kind::kRead;
    located_.insert(located_.begin(), rest.begin(), rest.end());
    return true;
  }

  // A failed read in passes: the sectors that came through are held, the failing ones left for
  // the retry passes, the rest read next; a single sector that failed is recorded unreadable.
  bool Narrow(Session& session, const Transfer& t, Status result) {
    const Span span = course_->Current();
    const std::optional<int> good = GoodSectorsBeforeFailure(session);
    course_->ReadFailed();
    if (span.count == 1 && !good) return false;
    if (good && *good > 0) {
      HoldTransferData(session.state, t.at.track, t.at.head, t.at.sector, *good);
      heldSinceReach_ = true;
      pass_.read += *good;
    }
    if (good) seeks_.ReadFailed(span.first + *good, t.at.track);
    DrawTransferCode(session, t.at, t.count, SectorTestCode::kNotTested);
    const std::vector<Span> rest =
        AfterFailedRead(span, good, session.state.RecoverOptions[recover_row::kSearch]);
    for (const Span& left : rest)
      if (left.kind == Span::Kind::kUnreadable)
        for (int i = 0; i < left.count; ++i)
          lastFailure_[left.first + i] = result;
    course_->Replace(rest);
    return true;
  }

  bool RecordInPass(Session& session, const Transfer& t, Status result) {
    lastRead_ = result == Status::kOk;
    if (lastRead_) {
      pass_.read += t.count;
      if (course_->Pass() > 0) recovered_ += t.count;
    } else {
      for (int i = 0; i < t.count; ++i)
        lastFailure_[geometry_.SectorNumberAt(t.at.track, t.at.head, t.at.sector + i)] = result;
      if (t.count == 1) seeks_.ReadFailed(geometry_.SectorNumberAt(t.at), t.at.track);
    }
    PrepareTransferForFile(session.state, session.engine.FatStandIns, Salvage(session), t.at,
                           t.count, states_, disk::SectorState::kUnreadable);
    RecordAsFiled(session, t.at, t.count, states_);
    return true;
  }

  // Before a retry: the head moved away and back when the sector's failed reads so far ask for
  // it. False on a disk change met there.
  bool MoveAwayIfDue(Session& session, const Position& at) {
    const int n = geometry_.SectorNumberAt(at);
    if (!seeks_.Due(n, course_->ReadsOf(n))) return true;
    const Status moved = disk::SectorIo(session.io, disk::Op::kSeek, at, 0);
    seeks_.MovedAwayAndBack(n);
    if (moved == Status::kDiskChanged) diskChanged_ = true;
    return !diskChanged_;
  }

  // The salvaged bytes a sector still unreadable is saved with; none with the salvage off.
  static const SalvagedReads* Salvage(const Session& session) {
    return session.engine.Rescue.salvage ? &session.engine.Salvaged : nullptr;
  }

  double DriveTime(Session& session) const {
    const RescuePlan& plan = session.engine.Rescue;
    return plan.driveTimeMs ? plan.driveTimeMs() : session.host.TickCount();
  }
  bool RetryTimeOut(Session& session) const {
    const RescuePlan& plan = session.engine.Rescue;
    return plan.retryTimeMs && DriveTime(session) - retryStart_ >= *plan.retryTimeMs;
  }
  void BeginPass(Session& session) {
    pass_ = PassRecord{course_->Pass(), 0, 0, DriveTime(session)};
    pass_.sectors = course_->PassSectors();
    passOpen_ = true;
    ShowPass(session);
  }
  void EndPass(Session& session) {
    if (!passOpen_) return;
    passOpen_ = false;
    pass_.driveTimeMs = DriveTime(session) - pass_.driveTimeMs;
    session.engine.Rescue.passes.push_back(pass_);
  }
  void ShowPass(Session& session) {
    session.engine.Draw().ShowPass(
        PassShown{course_->Pass(), course_->RetryPasses(), course_->LeftToRetry(), pass_.sectors});
  }
  // Where the transfer at `at` lies in the walk's bytes (the header included, the range's
  // start at its end).
  std::int64_t WalkedOffset(const Position& at) const {
    return files_.headerBytes +
           std::int64_t{geometry_.SectorNumberAt(at.track, at.head, at.sector) - 1} *
               geometry_.sectorBytes -
           files_.rangeStart;
  }
  // Once the passes are over: a FAT sector still unreadable takes its twin (never read again
  // when it failed in this run too), written into the file at its place, and with the marking
  // row every sector still unreadable on the medium is marked. False on a disk change.
  bool FinishPasses(Session& session);

  SaveFiles& files_;
  const bool jump_;
  const bool mapFatKnown_;
  const bool passes_;
  const disk::Geometry geometry_;
  PerSector<bool> reached_{};
  bool heldSinceReach_ = false;
  disk::SectorStates states_ = disk::AllSectors(disk::SectorState::kNotRead, geometry_);
  // What the file holds of the walk, its header included.
  std::int64_t bytesWritten_ = files_.headerBytes;
  bool readSinceCheckpoint_ = false;
  bool fileFailed_ = false;
  bool diskChanged_ = false;
  int recovered_ = 0;  // sectors read only after retries
  // In passes.
  std::optional<RescueCourse> course_;
  std::map<int, int> readsBefore_;  // of the sectors the disk check found unreadable alone
  bool lastRead_ = false;
  PassRecord pass_;
  bool passOpen_ = false;
  double retryStart_ = 0;
  Position side_{-1, 0, 1};
  PerSector<Status> lastFailure_{};
  SeekRetries seeks_;
  // The window's save: what is left of a transfer whose failing sector the drive named, and
  // where that transfer began.
  std::deque<Span> located_;
  Position locatedAt_{};
};

bool SaveWalk::FinishPasses(Session& session) {
  if (!course_) return true;
  EndPass(session);
  SharedState& s = session.state;
  const std::vector<int>& failed = course_->Unreadable();
  for (const int n : failed) {
    if (s.SectorHeld[n] || FatTwinSector(s, n) == 0) continue;
    const bool twinFailed =
        std::find(failed.begin(), failed.end(), FatTwinSector(s, n)) != failed.end();
    const Position at = PositionOfNumber(geometry_, n);
    const std::size_t before = session.engine.FatStandIns.size();
    if (TakeFatSectorsFromTwins(session, at.track, at.head, at.sector, 1, !twinFailed) !=
        Status::kOk)
      return false;
    if (session.engine.FatStandIns.size() != before &&
        !files_.file.WriteImageSectorsAt(s.MemoryImage(n), 1,
                                         WalkedOffset(at) + (files_.raw ? files_.rangeStart : 0)))
      fileFailed_ = true;
  }
  if (s.RecoverOptions[recover_row::kMarkBad])
    for (const int n : failed) {
      if (s.SectorHeld[n] || !disk::IsMediumFailure(lastFailure_[n])) continue;
      const Position at = PositionOfNumber(geometry_, n);
      MarkUnreachedBad(session, reached_, at, 1);
    }
  return true;
}

Outcome SaveWalk::Finish(Session& session) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  // Marks a write-protected disk refuses fail the save (the image is kept all the same).
  const ProtectWatch protect(session.engine);
  if (passes_ && !diskChanged_ && !FinishPasses(session)) diskChanged_ = true;
  WriteFatIfChanged(session);

  // The data reaches the storage before any map file claims it. A close that loses data shows
  // as a file shorter than what was appended.
  if (!fileFailed_) fileFailed_ = !files_.file.SyncImageFile();
  files_.file.CloseImageFile();
  std::error_code ec;
  if (!fileFailed_) {
    const auto size = fs::file_size(files_.partial, ec);
    fileFailed_ =
        ec || static_cast<std::int64_t>(size) != (files_.raw ? geometry.Bytes() : bytesWritten_);
  }
  const std::int64_t walked = bytesWritten_ - files_.headerBytes;
  const bool finished = s.OperationDone && !diskChanged_ && !fileFailed_;
  bool replaceFailed = false;
  // The partial image's map file first: if NAME cannot be replaced, NAME.partial is described.
  const std::string mapText =
      disk::FormatMapFile(states_, files_.rangeStart + walked,
                          finished ? disk::MapProgress::kFinished : disk::MapProgress::kStopped);
  if (!disk::WriteMapFileText(files_.partialMap, mapText)) {
    fileFailed_ = true;
  } else if (finished && !session.engine.SaveFilesTakenOver) {
    const disk::Replacement replaced = disk::ReplaceImage(files_.partial, files_.target, mapText);
    fileFailed_ = replaced == disk::Replacement::kWorkKept;
    replaceFailed = replaced == disk::Replacement::kMapClaimsNothing;
  }
  disk::CloseDevice(session.io);
  DrawSectorsLeft(session, jump_);
  // A stop shows nothing: the work so far is in NAME.partial, NAME as it was.
  const SaveProblem problem = diskChanged_  ? SaveProblem::kDiskChanged
                              : fileFailed_ ? SaveProblem::kFileFailed
                                            : SaveProblem::kNone;
  session.engine.LastSaveProblem = problem;
  if (problem != SaveProblem::kNone) {
    if (!session.engine.SaveFilesTakenOver)
      ShowWarning(session, SaveProblemText(problem, files_.partial));
  } else if (replaceFailed)
    ShowWarning(session, kCannotWriteFileText);
  const Ending ending = diskChanged_ || fileFailed_ || replaceFailed || protect.Seen()
                            ? Ending::kFailed
                            : WalkEnding(s);
  return WalkOutcome(s, ending, recovered_);
}

}  // namespace

Outcome SaveDiskImage(Session& session, const std::function<bool()>& beforeWalk) {
  SharedState& s = session.state;
  session.engine.LastSaveProblem = SaveProblem::kNone;
  SaveFiles files;
  bool changedBeforeWalk = false;
  if (!OpenSaveFiles(session, files, beforeWalk, changedBeforeWalk)) return Refused();
  SaveWalk walk(session, files);
  s.RetryLimit = s.RetryCounter;
  walk.BeginPasses(session);
  BeginOperation(session);
  // The disk in the drive may not be the one checked: nothing of it goes into the image.
  if (changedBeforeWalk)
    walk.DiskChangedBeforeWalk();
  else
    RunWalk(session, walk);
  return walk.Finish(session);
}

}  // namespace sx::engine
