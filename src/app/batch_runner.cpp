#include "app/batch_runner.h"

#include <unistd.h>

#include <filesystem>
#include <set>

#include "app/batch_report.h"
#include "app/fat_stand_in.h"
#include "app/files_command.h"
#include "app/image_convert.h"
#include "app/map_command.h"
#include "app/merge_command.h"
#include "app/message_log.h"
#include "app/report_file.h"
#include "app/rescue_file.h"
#include "app/salvage_text.h"
#include "app/terminal_display.h"
#include "app/terminal_host.h"
#include "disk/backends/image_lock.h"
#include "disk/device_sector_source.h"
#include "disk/directory_walk.h"
#include "disk/drive_setup.h"
#include "disk/image_file.h"
#include "disk/sector_io.h"
#include "disk/whole_image.h"
#include "engine/load_image.h"
#include "engine/operation.h"
#include "engine/option_rows.h"
#include "engine/owned_session.h"
#include "engine/save_image.h"
#include "util/count_text.h"
#include "util/same_file.h"

namespace sx::batch {

namespace fs = std::filesystem;
using disk::SectorCondition;
using disk::SectorConditions;

namespace {

// A continued rescue with at most this part of the disk's sectors left reads them one a request
// (step 1).
constexpr int kFewSectorsLeftDivisor = 10;  // a tenth of the disk
constexpr int kOneSectorEachRead = 4;       // SectorsPerRead 4: transfers of one sector

// The question before a format over a disk that holds files (OK / Cancel).
constexpr const char* kFormatOverFilesText =
    "Formatting floppy disk with files on it.\r\nOK to continue?";

const char* VerbName(Verb verb) {
  switch (verb) {
    case Verb::Scan:
      return "scan";
    case Verb::Save:
      return "save";
    case Verb::Load:
      return "load";
    case Verb::Format:
      return "format";
    case Verb::Files:
      return "files";
    case Verb::Map:
      return "map";
    case Verb::Merge:
      return "merge";
  }
  return "";
}

// The option rows of the modes, as the panels would hold them.
void ApplyOptions(engine::SharedState& s, const BatchOptions& o) {
  namespace scan = engine::scan_row;
  namespace recover = engine::recover_row;
  namespace format = engine::format_row;
  for (int row = scan::kFixPreset; row <= scan::kUserPreset; ++row)
    s.ScanOptions[row] = row == o.scan.preset;
  s.ScanOptions[scan::kRead] = o.scan.read;
  s.ScanOptions[scan::kWriteAndRead] = o.scan.writeRead;
  s.ScanOptions[scan::kVerify] = o.scan.verify;
  s.ScanOptions[scan::kMarkBad] = o.scan.markBad;
  s.ScanOptions[scan::kJumpBad] = o.scan.jumpBad;
  s.ScanOptions[scan::kSearch] = o.scan.search;
  s.ScanOptions[scan::kKeepInMemory] = o.scan.keep;
  s.ScanUserOptions = s.ScanOptions;
  s.SectorsPerRead = o.scan.sectorsPerRead;
  s.RecoverOptions[recover::kMarkBad] = o.recover.markBad;
  s.RecoverOptions[recover::kJumpBad] = o.recover.skipFree;
  s.RecoverOptions[recover::kSearch] = o.recover.search;
  s.RetryCounter = o.recover.retries;
  s.FormatOptions[format::kKeepBad] = o.format.keepBad;
  s.FormatOptions[format::kJumpBad] = o.format.skipBad;
  s.FormatOptions[format::kVerify] = o.format.verify;
}

bool InRange(const disk::Geometry& geometry, const Tracks& tracks, int sector) {
  const int track = geometry.PositionOfSector(sector).track;
  return track >= tracks.first && track <= tracks.last;
}

// The system area and directories for the damage list, from what the run already has: held
// sectors from the memory copy, sectors read good since the disk check from that read; a
// sector the run found unreadable is not read again; only the others (outside the range, not
// read) from the drive, once.
class HeldOrDrive final : public disk::SectorSource {
 public:
  HeldOrDrive(const engine::SharedState& state, const engine::GoodReads& reads,
              disk::DeviceSectorSource& drive, const SectorConditions* found = nullptr)
      : state_(state), reads_(reads), drive_(drive), found_(found) {}
  std::optional<disk::SectorBytes> Sector(int n) override {
    if (!state_.geometry.HoldsSector(n)) return std::nullopt;
    std::span<const std::uint8_t> kept;
    if (state_.SectorHeld[n])
      kept = state_.MemoryImage(n);
    else if (reads_.Has(n))
      kept = reads_.Bytes(n);
    else if (found_ && (*found_)[n] == SectorCondition::kUnreadable)
      return std::nullopt;
    else
      return drive_.Sector(n);
    disk::SectorBytes bytes{};
    std::copy(kept.begin(), kept.end(), bytes.begin());
    return bytes;
  }

 private:
  const engine::SharedState& state_;
  const engine::GoodReads& reads_;
  disk::DeviceSectorSource& drive_;
  const SectorConditions* found_;
};

// A rescue's sectors inside the range; outside it what OUT holds, else `outside`.
class RescueOrOutside final : public disk::SectorSource {
 public:
  RescueOrOutside(const disk::Geometry& geometry, disk::SectorSource& rescue,
                  disk::SectorSource& outside, const Tracks& tracks)
      : geometry_(geometry), rescue_(rescue), outside_(outside), tracks_(tracks) {}
  std::optional<disk::SectorBytes> Sector(int n) override {
    std::optional<disk::SectorBytes> bytes = rescue_.Sector(n);
    if (!bytes && geometry_.HoldsSector(n) && !InRange(geometry_, tracks_, n))
      bytes = outside_.Sector(n);
    return bytes;
  }

 private:
  disk::Geometry geometry_;
  disk::SectorSource& rescue_;
  disk::SectorSource& outside_;
  Tracks tracks_;
};

// What the engine's save wrote for a run: its partial image, which the save leaves in place for
// the terminal to take over (SaveFilesTakenOver) whether it finished or not. The file holds the
// range's sectors from its first one on. The bytes are taken only with a usable map file: the
// eighty places a killed run may have left work are looked at on every save.
RunResult ReadEngineRun(const std::string& target, int firstSector,
                        const disk::Geometry& geometry) {
  RunResult run;
  run.states = disk::AllSectors(disk::SectorState::kNotRead, geometry);
  const std::string image = engine::PartialImagePath(target);
  const std::optional<std::vector<std::uint8_t>> file = disk::ReadImageFileBytes(image);
  std::optional<disk::WholeImage> saved =
      file ? disk::SavedImageOf(*file, firstSector, geometry) : std::nullopt;
  if (!saved) return run;
  const disk::MapFileContents map = disk::ReadMapOf(*saved, disk::MapFilePath(image));
  if (map.result != disk::MapRead::kRead) return run;
  run.bytes = std::move(saved->bytes);
  run.states = map.states;
  return run;
}

// The engine's files for a run over tracks from `firstTrack` on: the name says where its image
// starts, so what a killed run flushed can be placed on the disk by a later one.
std::string RunTarget(const std::string& out, int firstTrack) {
  return out + ".run" + std::to_string(firstTrack);
}

void RemoveEngineRun(const std::string& target) {
  const std::string partial = engine::PartialImagePath(target);
  for (const std::string& path : {target, disk::MapFilePath(target), partial,
                                  disk::MapFilePath(partial), disk::WorkLockPath(target)}) {
    std::error_code ec;
    fs::remove(path, ec);
  }
}

class Command {
 public:
  Command(const BatchOptions& options, std::FILE* out, std::FILE* err, Report& report)
      : options_(options),
        out_(out),
        err_(err),
        report_(report),
        host_(options.drive.speed, {options.recover.ignoreErrors, options.recover.yes}, err),
        engine_(host_),
        line_(out, ProgressLine::ModeFor(out, options.quiet)),
        display_(engine_.state, host_, RangeOf(options), VerbName(options.verb), line_) {
    host_.SetBeforeMessage([this] { line_.Clear(); });
    report_.drive = options.drive.demo       ? std::string("demo")
                    : options.drive.simImage ? *options.drive.simImage
                                             : options.drive.drive;
    const disk::ImageKind kind = ImageKindOf(options.image, options.imageFormat);
    if (options.verb == Verb::Save) report_.out = WrittenImage(options.image, kind);
    if (options.verb == Verb::Load) report_.image = ReadImage(options.image, kind);
  }

  int Run() {
    int status = 0;
    if (options_.verb == Verb::Files && FilesOfImageFile(options_.drive)) {
      // An image judged by its map file: no drive is set up.
      status = ListImageFiles(options_, report_, err_, &picture_);
      reportReady_ = status != kExitCannotUse;
    } else {
      if (const int refused = HoldImage(); refused != 0) return refused;
      disk::SetupStatus drive = disk::SetUpDrive(engine_.disk, host_, options_.drive);
      if (drive.exitCode != 0) {
        std::fprintf(err_, "sectorix: %s\n", drive.message.c_str());
        return drive.exitCode;
      }
      disk::FindDeviceGeometry(engine_.io);
      report_.diskFormat = DiskFormatOf(DiskGeometry());
      status = OnDrive();
      // The disk refused a write as write-protected (the engine said so): the command did not
      // do what it was asked, whatever it did before.
      if (WriteProtected()) {
        report_.outcome = engine::EndingName(engine::Ending::kFailed);
        status = kExitCannotUse;
      }
    }
    if (reportReady_) {
      report_.driveTimeMs = host_.Clock().DriveTimeMs();
      report_.elapsedMs = host_.Clock().ElapsedMs();
      if (!WriteSummary()) {
        std::fprintf(err_, "sectorix: cannot write the summary to the standard output\n");
        status = kExitCannotUse;
      }
      if ((options_.grid || options_.pngFile) &&
          ShowMapPicture(picture_, options_.grid, options_.pngFile, out_, err_) != 0 && status == 0)
        status = kExitCannotUse;
    }
    if (const int signal = host_.StopSignal(); signal != 0) return kExitSignalBase + signal;
    return status;
  }

 private:
  // The geometry of the disk in the drive.
  const disk::Geometry& DiskGeometry() const { return engine_.io.geometry; }

  // The summary, whole, or false: a full device or a closed pipe loses what a script reads.
  bool WriteSummary() {
    std::clearerr(out_);  // a progress line that could not be written is no lost summary
    const bool written = std::fputs(SummaryText(report_).c_str(), out_) >= 0;
    return std::fflush(out_) == 0 && written && !std::ferror(out_);
  }

  // The walk is over: its last progress line (100 % when it ran through the range) ends, so
  // what is printed next stands on lines of its own.
  void EndProgress() {
    display_.ShowEnd();
    line_.Finish();
  }

  // The operation on the drive set up, and the drive finished after it.
  int OnDrive() {
    ApplyOptions(engine_.state, options_);
    engine_.engine.display = &display_;
    host_.SetStopHandler([this] { engine::RequestStop(engine_.session); });
    int status = 0;
    switch (options_.verb) {
      case Verb::Scan:
        status = Scan();
        break;
      case Verb::Save:
        status = Save();
        break;
      case Verb::Load:
        status = Load();
        break;
      case Verb::Format:
        status = Format();
        break;
      case Verb::Files:
        status = Files();
        break;
      case Verb::Map:
      case Verb::Merge:
        break;  // no drive: run before any is set up
    }
    line_.Finish();
    engine_.engine.display = nullptr;
    engine::EndSession(engine_.session);
    if (std::string error = engine_.disk.Finish(); !error.empty()) {
      std::fprintf(err_, "sectorix: %s\n", error.c_str());
      if (status == 0) status = kExitCannotUse;
    }
    return status;
  }

  static Tracks RangeOf(const BatchOptions& options) {
    // A quick format rewrites the system area whatever the range.
    if (options.verb == Verb::Format && options.format.quick) return Tracks{};
    return options.tracks;
  }

  bool WriteProtected() const { return engine_.engine.WriteProtectsSeen > 0; }

  // The drive could not be used for the operation: "Error Reading Disk" answered Abort.
  int GaveUp() {
    std::fprintf(err_, "sectorix: the disk in the drive cannot be read\n");
    return kExitCannotUse;
  }

  // The engine's run of `operation`, which the terminal's commands all end before returning.
  engine::Outcome Run(const engine::Operation& operation) {
    return engine::RunOperation(engine_.session, operation).value_or(engine::Refused());
  }

  int Scan() {
    const engine::Outcome outcome = Run(engine::Operation(engine::OperationKind::kScan));
    EndProgress();
    // Refused: the disk check was given up.
    if (outcome.ending == engine::Ending::kRefused) return GaveUp();
    const engine::PerSector<engine::SectorTestCode> tests = engine_.state.SectorTest;
    TakeOutcome(report_, outcome);
    // Of the good sectors, those the display saw read again after a failed read are recovered.
    for (const int n : display_.Retried())
      if (InRange(DiskGeometry(), options_.tracks, n) &&
          tests[n] == engine::SectorTestCode::kGood) {
        --report_.sectors.good;
        ++report_.sectors.recovered;
      }
    // Without the search a failed transfer is recorded bad whole: its sectors are counted as
    // in failed transfers, and what they hit only possibly lost.
    const bool narrowed =
        options_.scan.search || options_.scan.sectorsPerRead == kOneSectorEachRead;
    if (!narrowed) {
      report_.sectors.inFailedTransfers = report_.sectors.unreadable;
      report_.sectors.unreadable = 0;
    }
    picture_.states = disk::AllSectors(disk::SectorState::kNotRead, DiskGeometry());
    for (int n = 1; n <= DiskGeometry().Sectors(); ++n)
      picture_.states[n] = tests[n] == engine::SectorTestCode::kGood ? disk::SectorState::kRead
                           : tests[n] == engine::SectorTestCode::kFailed
                               ? disk::SectorState::kUnreadable
                               : disk::SectorState::kNotRead;
    picture_.retried = display_.Retried();
    picture_.areas = engine_.state.SectorArea;
    SectorConditions conditions(DiskGeometry(), SectorCondition::kRead);
    for (int n = 1; n <= DiskGeometry().Sectors(); ++n)
      conditions[n] = tests[n] == engine::SectorTestCode::kFailed ? SectorCondition::kUnreadable
                                                                  : SectorCondition::kRead;
    // A scan that write protection ended found nothing unreadable: the drive is not read
    // again for a damage list.
    if (!WriteProtected() || report_.sectors.unreadable + report_.sectors.inFailedTransfers > 0) {
      disk::OpenDevice(engine_.io);
      disk::DeviceSectorSource drive(engine_.disk, host_);
      // Sectors a narrowed-down scan found unreadable are not read again; the sectors of a
      // failed transfer not narrowed down may read alone, once.
      HeldOrDrive source(engine_.state, engine_.engine.ReadSinceCheck, drive,
                         narrowed ? &conditions : nullptr);
      AddDamageOf(report_, source, conditions, nullptr, !narrowed);
    }
    if (options_.scan.jumpBad)
      AddSkipped([&](int n) { return tests[n] == engine::SectorTestCode::kNotTested; });
    reportReady_ = true;
    return report_.sectors.unreadable + report_.sectors.inFailedTransfers > 0 ? kExitIncomplete : 0;
  }

  // The drive read once; a stop signal ends the reading and leaves no report.
  int Files() {
    if (!engine_.disk.Open()) {
      std::fprintf(err_, "sectorix: cannot open the drive %s\n", report_.drive.c_str());
      return kExitCannotUse;
    }
    disk::DeviceSectorSource drive(engine_.disk, host_);
    if (!ListDriveFiles(
            report_, drive, [this] { return host_.StopSignal() != 0; }, options_.listFiles,
            &picture_))
      return 0;
    reportReady_ = true;
    return FilesStatus(report_);
  }

  // save and load: an OUT (or IMAGE) that is the drive's own file is refused, and the work
  // lock of the image is held for the whole command, so no other run saves or loads it
  // meanwhile. Before anything is read or written. 0, or the exit status of a refusal.
  int HoldImage() {
    if (options_.verb != Verb::Save && options_.verb != Verb::Load) return 0;
    const bool save = options_.verb == Verb::Save;
    const std::string& image = options_.image;
    const std::optional<std::string> driveFile =
        options_.drive.simImage ? options_.drive.simImage
        : options_.drive.demo   ? std::nullopt
                                : std::optional<std::string>(options_.drive.drive);
    if (driveFile && util::SameFile(image, *driveFile)) {
      std::fprintf(err_, "sectorix: %s %s\n", image.c_str(),
                   save ? "is the disk being rescued" : "is the disk it would be loaded onto");
      return kExitCannotUse;
    }
    bool inUse = false;
    imageLock_ = disk::ImageLock::TakeWork(image, inUse);
    if (inUse) {
      std::fprintf(err_, "sectorix: %s\n", disk::WorkInUseMessage(image).c_str());
      return kExitCannotUse;
    }
    // An image in a directory this user may not write is loaded without a lock file: no save
    // of this user can work there either.
    if (!imageLock_ && save) {
      std::fprintf(err_, "sectorix: cannot write %s beside %s\n", disk::WorkLockPath(image).c_str(),
                   image.c_str());
      return kExitCannotUse;
    }
    if (imageLock_) engine_.engine.WorkLockHeld = disk::WorkLockPath(image);
    return 0;
  }

  int Save() {
    std::string refusal;
    std::optional<RescueFile> rescue =
        OpenRescue(options_.image, ImageKindOf(options_.image, options_.imageFormat),
                   options_.recover.force, DiskGeometry(), refusal);
    if (!rescue) {
      std::fprintf(err_, "sectorix: %s\n", refusal.c_str());
      return kExitCannotUse;
    }
    // A run ended by SIGKILL (or a power cut) left its flushed work beside the image: a
    // continued rescue takes it in before anything is read; a new one throws it away.
    for (int track = 0; track < DiskGeometry().tracks; ++track) {
      const std::string left = RunTarget(rescue->path, track);
      if (rescue->continued) {
        const RunResult leftover =
            ReadEngineRun(left, DiskGeometry().SectorNumberAt(track, 0, 1), DiskGeometry());
        if (!leftover.bytes.empty()) {
          // Only the work of OUT's own disk: its boot sector and FAT sectors must be OUT's.
          const SectorConditions conditions = disk::ConditionsOf(leftover.states);
          disk::ImageSectorSource leftoverSectors(leftover.bytes, &conditions);
          std::string error;
          if (disk::CountStates(leftover.states).notRead < leftover.states.Sectors() &&
              DiskDifference(*rescue, leftoverSectors).empty() &&
              !MergeRun(*rescue, leftover, 0, error)) {
            std::fprintf(err_, "sectorix: %s\n", error.c_str());
            return kExitCannotUse;
          }
        }
      }
      RemoveEngineRun(left);
    }
    return RunRescue(*rescue);
  }

  // The first track of the range with a sector the rescue lacks: a run walks from there, so
  // the sectors it reads first are new ones, and a run that finds too little room for its own
  // file still adds to the rescue. The range's last when it lacks none: the run then only
  // checks the disk.
  int FirstTrackLacking(const RescueFile& rescue) const {
    for (int track = options_.tracks.first; track <= options_.tracks.last; ++track)
      for (int n = DiskGeometry().SectorNumberAt(track, 0, 1);
           n <= DiskGeometry().SectorNumberAt(track, DiskGeometry().heads - 1,
                                              DiskGeometry().sectorsPerSide);
           ++n)
        if (rescue.states[n] != disk::SectorState::kRead) return track;
    return options_.tracks.last;
  }

  // The bytes a run from the first track the rescue lacks needs beside it: its image and its
  // map files.
  std::int64_t RunRoom(const RescueFile& rescue) const {
    constexpr std::int64_t kMapFilesRoom = 3 * 4096;
    const int sectors =
        DiskGeometry().SectorNumberAt(options_.tracks.last, DiskGeometry().heads - 1,
                                      DiskGeometry().sectorsPerSide) -
        DiskGeometry().SectorNumberAt(FirstTrackLacking(rescue), 0, 1) + 1;
    return disk::kImageDataStart + std::int64_t{sectors} * DiskGeometry().sectorBytes +
           kMapFilesRoom;
  }

  // One run of the engine's save over what the rescue lacks, merged into it.
  int RunRescue(RescueFile& rescue) {
    const int firstTrack = FirstTrackLacking(rescue);
    const std::int64_t runRoom = RunRoom(rescue);
    display_.StartAtTrack(firstTrack);
    const std::string target = RunTarget(rescue.path, firstTrack);
    engine::SharedState& s = engine_.state;
    s.SavedFileName = target;
    // The run's files are merged into the rescue here, and its messages name where the work
    // is once that is done.
    engine_.engine.SaveFilesTakenOver = true;
    bool differs = false;
    bool checked = false;
    // The save works in passes: every readable sector first, then the retries. An unreadable
    // boot sector is one of the sectors to retry, not a disk that cannot be read.
    engine_.engine.Rescue.inPasses = true;
    engine::Operation operation(engine::OperationKind::kSave);
    operation.checked = [&] { checked = true; };
    // OUT's disk, checked through the session: a disk change met here fails the save.
    operation.beforeSave = [&] {
      if (rescue.continued) {
        disk::OpenDevice(engine_.io);
        disk::DeviceSectorSource drive(engine_.io);
        if (std::string difference = DiskDifference(rescue, drive); !difference.empty()) {
          std::fprintf(err_, "sectorix: %s: give --force to start the rescue anew\n",
                       difference.c_str());
          differs = true;
          return false;
        }
        std::fprintf(err_, "sectorix: %s\n", ContinuingText(rescue).c_str());
      }
      // A rescue that lacks only a few sectors reads them one a request, so it reads nothing
      // else; one that lacks many keeps whole transfers, which a real drive reads far faster.
      const disk::MapCounts left = disk::CountStates(rescue.states);
      if (rescue.continued &&
          left.notRead + left.unreadable <= DiskGeometry().Sectors() / kFewSectorsLeftDivisor)
        s.SectorsPerRead = kOneSectorEachRead;
      // Sectors OUT has as unreadable are retried, not read again in the read pass.
      engine::RescuePlan& plan = engine_.engine.Rescue;
      plan.retryTimeMs = options_.recover.retryTimeMs;
      plan.seekRetries = options_.recover.seekRetries;
      plan.salvage = options_.recover.salvage;
      plan.driveTimeMs = [this] { return host_.Clock().DriveTimeMs(); };
      for (int n = 1; n <= DiskGeometry().Sectors(); ++n)
        plan.knownUnreadable[n] = rescue.states[n] == disk::SectorState::kUnreadable;
      // What OUT already holds is the memory copy: the save takes it instead of reading it.
      for (int n = 1; n <= DiskGeometry().Sectors(); ++n) {
        if (rescue.states[n] != disk::SectorState::kRead) continue;
        std::span<std::uint8_t> held = s.MemoryImage(n);
        std::copy_n(
            rescue.bytes.begin() + static_cast<std::ptrdiff_t>(n - 1) * DiskGeometry().sectorBytes,
            DiskGeometry().sectorBytes, held.begin());
        s.SectorHeld[n] = true;
      }
      return true;
    };
    const int firstSector = DiskGeometry().SectorNumberAt(firstTrack, 0, 1);
    s.RecoverOptions[engine::recover_row::kSave] = true;
    s.RecoverOptions[engine::recover_row::kLoad] = false;
    const engine::Outcome outcome = Run(operation);
    EndProgress();
    const bool stopped = host_.StopSignal() != 0;
    if (differs) return kExitCannotUse;
    if (!checked) {
      FinishRescueRun(rescue, stopped);  // nothing read: OUT stays as it was
      return GaveUp();
    }
    const RunResult run = ReadEngineRun(target, firstSector, DiskGeometry());
    RemoveEngineRun(target);
    std::string error;
    const std::int64_t currentPos = std::int64_t{s.CurrentSector - 1} * DiskGeometry().sectorBytes;
    if (!MergeRun(rescue, run, currentPos, error)) {
      std::fprintf(err_, "sectorix: %s\n", error.c_str());
      FinishRescueRun(rescue, stopped);
      return kExitCannotUse;
    }
    // FAT sectors still unread whose twin stood in: the image holds the twin's bytes, the
    // report names them.
    const std::vector<int>& standIns = engine_.engine.FatStandIns;
    if (!PutStandIns(rescue, standIns, run.bytes)) {
      std::fprintf(err_, "sectorix: cannot write %s\n", rescue.path.c_str());
      FinishRescueRun(rescue, stopped);
      return kExitCannotUse;
    }
    for (const int n : standIns)
      if (s.DiskLayout && rescue.states[n] != disk::SectorState::kRead)
        report_.notes.push_back(StandInText(*s.DiskLayout, n));
    // Sectors still unreadable whose failed reads handed bytes over: the image holds their
    // majority (a stand-in keeps its twin's bytes).
    std::map<int, int> salvaged;
    std::vector<int> salvagedSectors;
    if (options_.recover.salvage)
      for (const int n : engine_.engine.Salvaged.Sectors())
        if (rescue.states[n] != disk::SectorState::kRead &&
            std::find(standIns.begin(), standIns.end(), n) == standIns.end()) {
          salvaged[n] = engine_.engine.Salvaged.Reads(n);
          salvagedSectors.push_back(n);
        }
    if (!PutStandIns(rescue, salvagedSectors, run.bytes)) {
      std::fprintf(err_, "sectorix: cannot write %s\n", rescue.path.c_str());
      FinishRescueRun(rescue, stopped);
      return kExitCannotUse;
    }
    const RescueEnd end = FinishRescueRun(rescue, stopped);
    if (end == RescueEnd::kFailed) return kExitCannotUse;
    // The messages the run left name the file that now holds its work.
    const engine::SaveProblem problem = engine_.engine.LastSaveProblem;
    if (problem != engine::SaveProblem::kNone) {
      if (end == RescueEnd::kDiscarded)
        std::fprintf(err_, "sectorix: %s %s is as it was\n",
                     OneLine(engine::SaveProblemText(problem, "")).c_str(), rescue.out.c_str());
      else
        std::fprintf(err_, "sectorix: %s\n",
                     OneLine(engine::SaveProblemText(problem, WorkText(rescue))).c_str());
    }
    const bool fileFailed =
        problem == engine::SaveProblem::kFileFailed || outcome.ending == engine::Ending::kRefused;
    if (fileFailed)
      if (std::string room = RoomShortfall(rescue.path, runRoom, RunRoom(rescue)); !room.empty())
        std::fprintf(err_, "sectorix: %s\n", room.c_str());
    if (outcome.ending == engine::Ending::kRefused) return kExitCannotUse;
    for (int n = 1; n <= DiskGeometry().Sectors(); ++n) {
      if (!InRange(DiskGeometry(), options_.tracks, n)) continue;
      switch (rescue.states[n]) {
        case disk::SectorState::kRead:
          ++(display_.Retried().count(n) ? report_.sectors.recovered : report_.sectors.good);
          break;
        case disk::SectorState::kUnreadable:
          ++report_.sectors.unreadable;
          break;
        case disk::SectorState::kNotRead:
          ++report_.sectors.notRead;
          break;
      }
    }
    for (const engine::PassRecord& pass : engine_.engine.Rescue.passes)
      report_.passes.push_back(PassReport{pass.pass, pass.sectors, pass.read, pass.driveTimeMs});
    if (engine_.engine.Rescue.retryTimeRanOut)
      std::fprintf(err_, "sectorix: retry time limit reached: %s still unreadable\n",
                   util::Counted(report_.sectors.unreadable, "sector").c_str());
    report_.outcome = engine::EndingName(outcome.ending);
    AddRescueDamage(rescue);
    AddImageBytes(report_, rescue.bytes, salvaged);
    if (options_.recover.skipFree)
      AddSkipped([&](int n) { return rescue.states[n] == disk::SectorState::kNotRead; });
    picture_.states = rescue.states;
    picture_.retried = display_.Retried();
    picture_.areas = engine_.state.SectorArea;
    reportReady_ = true;
    // What was read is kept, but a file that could not be written ends the rescue: it is not
    // a disk that could not be read.
    if (fileFailed) return kExitCannotUse;
    const bool missing = report_.sectors.unreadable > 0 ||
                         (report_.sectors.notRead > 0 && !options_.recover.skipFree) ||
                         engine_.engine.Rescue.retryTimeRanOut;
    return missing ? kExitIncomplete : 0;
  }

  // The files the range's sectors not read good hit, from what OUT holds. Sectors outside the
  // range are not judged; those OUT lacks there (a range without track 0 leaves out the system
  // area) are taken from the memory copy or read from the drive once, for the report only.
  void AddRescueDamage(const RescueFile& rescue) {
    SectorConditions conditions = disk::ConditionsOf(rescue.states);
    for (int n = 1; n <= DiskGeometry().Sectors(); ++n)
      if (!InRange(DiskGeometry(), options_.tracks, n)) conditions[n] = SectorCondition::kRead;
    const SectorConditions held = disk::ConditionsOf(rescue.states);
    disk::ImageSectorSource image(rescue.bytes, &held);
    if (options_.tracks == Tracks{}) {
      AddDamageOf(report_, image, conditions);
      return;
    }
    disk::OpenDevice(engine_.io);
    disk::DeviceSectorSource drive(engine_.disk, host_);
    HeldOrDrive outside(engine_.state, engine_.engine.ReadSinceCheck, drive);
    RescueOrOutside source(DiskGeometry(), image, outside, options_.tracks);
    AddDamageOf(report_, source, conditions);
  }

  // The sectors of the range the FAT marks bad that the run jumped, as its options told it
  // (`jumped` says which it did not reach): listed as skipped, in sector order with the rest.
  void AddSkipped(const std::function<bool(int)>& jumped) {
    std::vector<BadSector>& list = report_.badSectors;
    for (int n = 1; n <= DiskGeometry().Sectors(); ++n) {
      if (!InRange(DiskGeometry(), options_.tracks, n) || !jumped(n) ||
          engine_.state.SectorArea[n] != engine::SectorAreaCode::kMarkedBad)
        continue;
      if (std::any_of(list.begin(), list.end(), [n](const BadSector& b) { return b.sector == n; }))
        continue;
      const disk::DiskPosition at = DiskGeometry().PositionOfSector(n);
      list.push_back({n, at.track, at.head, at.sector, "", BadStatus::kSkipped});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const BadSector& a, const BadSector& b) { return a.sector < b.sector; });
  }

  // The end of a run of a rescue started anew over an OUT that is there: OUT replaced once it
  // read something, else left as it was, and said so.
  RescueEnd FinishRescueRun(RescueFile& rescue, bool stopped) {
    std::string error;
    const RescueEnd end = FinishRun(rescue, stopped, error);
    switch (end) {
      case RescueEnd::kInPlace:
      case RescueEnd::kDiscarded:
        break;
      case RescueEnd::kReplaced:
        // The earlier rescue's leftovers are no longer of this one.
        for (int track = 0; track < DiskGeometry().tracks; ++track)
          RemoveEngineRun(RunTarget(rescue.out, track));
        break;
      case RescueEnd::kKept:
        std::fprintf(err_, "sectorix: %s is as it was; what was read is in %s\n",
                     rescue.out.c_str(), WorkText(rescue).c_str());
        break;
      case RescueEnd::kFailed:
        std::fprintf(err_, "sectorix: %s\n", error.c_str());
        break;
    }
    return end;
  }

  int Load() {
    // A raw image is loaded as it is, with its own map file: no saved copy of it is made.
    const bool raw = ImageKindOf(options_.image, options_.imageFormat) == disk::ImageKind::kRaw;
    if (raw) {
      if (std::string refused = RawImageRefusal(options_.image); !refused.empty()) {
        const std::optional<std::vector<std::uint8_t>> file =
            disk::ReadImageFileBytes(options_.image);
        if (file && disk::HasImageMagic(*file))
          refused =
              options_.image + " is a saved image, not a raw one: give --format sav to load it";
        std::fprintf(err_, "sectorix: %s\n", refused.c_str());
        return kExitCannotUse;
      }
    }
    engine::SharedState& s = engine_.state;
    s.SavedFileName = options_.image;
    s.RecoverOptions[engine::recover_row::kSave] = false;
    s.RecoverOptions[engine::recover_row::kLoad] = true;
    const engine::Outcome outcome = Run(engine::Operation(
        engine::OperationKind::kLoad, raw ? disk::ImageKind::kRaw : disk::ImageKind::kSaved));
    EndProgress();
    if (!host_.RefusedFlag().empty()) {
      std::fprintf(err_, "sectorix: nothing written: give %s to write over the disk\n",
                   host_.RefusedFlag().c_str());
      return kExitCannotUse;
    }
    // Refused: the disk check given up, or the image not taken (the engine said why). An image
    // of another format than the disk's wants a disk of its own.
    if (outcome.ending == engine::Ending::kRefused) {
      if (const std::optional<disk::DiskFormat> other = engine::OtherFormatOfImage(
              options_.image, raw ? disk::ImageKind::kRaw : disk::ImageKind::kSaved,
              DiskGeometry()))
        std::fprintf(err_, "sectorix: nothing written: put in a %s disk to load this image\n",
                     disk::FactsOf(*other).name);
      return host_.Aborted() ? GaveUp() : kExitCannotUse;
    }
    // Only a load that put the whole image onto the disk is done: one ended by a disk change,
    // a failed write or a stop is not.
    TakeOutcome(report_, outcome);
    // The summary says what a load did: written, unwritten, not written.
    report_.load = WriteCounts{report_.sectors.good + report_.sectors.recovered,
                               report_.sectors.unreadable, report_.sectors.notRead};
    reportReady_ = true;
    const bool whole = outcome.ending == engine::Ending::kDone && report_.sectors.unreadable == 0;
    return whole ? 0 : kExitIncomplete;
  }

  // Whether the disk in the drive holds a file or a directory, or a directory that cannot be
  // read: its system area and directories read once, in the layout its boot sector declares.
  // A disk without a FAT12 the program knows holds no file it could name.
  bool DiskHoldsFiles() {
    disk::OpenDevice(engine_.io);
    disk::DeviceSectorSource drive(engine_.disk, host_);
    const std::optional<disk::SectorBytes> boot = drive.Sector(1);
    const std::optional<disk::Layout> layout =
        boot ? disk::ReadLayout(*boot, DiskGeometry()) : std::nullopt;
    bool holds = false;
    if (layout) {
      const disk::DirectoryWalk walk = disk::WalkDirectories(*layout, drive);
      holds = walk.entries.size() > 1 || !walk.unknownEntries.empty();  // entry 0: the root
    }
    disk::CloseDevice(engine_.io);
    return holds;
  }

  // The format --size names, laid down on this disk: a drive takes another geometry only for a
  // disk whose own it could not find. Empty when the disk can be formatted so, else the refusal.
  std::string SizeRefusal() {
    disk::Backend* backend = engine_.disk.GetBackend();
    const std::optional<disk::DiskFormat> found = disk::FormatOfGeometry(DiskGeometry());
    const bool blank =
        backend && backend->DiskGeometrySource() == disk::Backend::GeometrySource::kTaken;
    if (!options_.format.size) {
      if (blank && backend->Path() == disk::DevicePath::Bios && !engine_.disk.Simulated())
        return "no format was found on the disk in the drive: give --size " +
               std::to_string(disk::FactsOf(found.value_or(disk::DiskFormat::k1440)).sizeOption) +
               " or another size";
      return {};
    }
    const disk::FormatFacts& wanted = disk::FactsOf(*options_.format.size);
    if (wanted.geometry == DiskGeometry()) return {};
    if (backend && backend->UseGeometry(wanted.geometry)) {
      disk::TakeDeviceGeometry(engine_.io);
      return {};
    }
    return std::string("the disk in the drive is ") +
           (found ? disk::FactsOf(*found).name : disk::DescribeGeometry(DiskGeometry()).c_str()) +
           "; --size " + std::to_string(wanted.sizeOption) + " formats a " + wanted.name + " disk";
  }

  int Format() {
    if (const std::string refused = SizeRefusal(); !refused.empty()) {
      std::fprintf(err_, "sectorix: nothing written: %s\n", refused.c_str());
      return kExitCannotUse;
    }
    // A format erases every file, so over a disk that holds any it asks first, as a load does.
    if (DiskHoldsFiles()) {
      host_.MessageBox(kFormatOverFilesText, "Error", engine::MessageIcon::Warning,
                       engine::MessageButtons::OkCancel);
      if (!host_.RefusedFlag().empty()) {
        std::fprintf(err_, "sectorix: nothing written: give %s to format the disk\n",
                     host_.RefusedFlag().c_str());
        return kExitCannotUse;
      }
    }
    const bool quick = options_.format.quick;
    engine_.state.VolumeLabel = options_.format.label;
    engine_.state.FormatOptions[engine::format_row::kFull] = !quick;
    engine_.state.FormatOptions[engine::format_row::kQuick] = quick;
    const engine::Outcome outcome = Run(engine::Operation(
        quick ? engine::OperationKind::kQuickFormat : engine::OperationKind::kFullFormat));
    EndProgress();
    if (outcome.ending == engine::Ending::kRefused)
      return host_.Aborted() ? GaveUp() : kExitCannotUse;
    const bool failed = outcome.ending == engine::Ending::kFailed;
    FormatCounts counts{outcome.formatted, outcome.verified, outcome.unreadable, outcome.notRead};
    int sectors = (options_.tracks.last - options_.tracks.first + 1) * DiskGeometry().heads *
                  DiskGeometry().sectorsPerSide;
    if (options_.format.quick) {
      // A quick format writes the system area alone; its one failure is an area not written.
      // A write-protected disk took none of it: nothing is counted written, nor failed.
      sectors = engine::kLastRoot;
      counts.notFormatted = 0;
      if (failed) counts = FormatCounts{0, 0, sectors, 0};
      if (WriteProtected()) counts = FormatCounts{0, 0, 0, sectors};
    }
    // Only what its verify read back is good: a format without it calls no sector good.
    report_.format = counts;
    report_.sectors.good = counts.verified;
    report_.sectors.unreadable = counts.failed;
    report_.sectors.notRead = sectors - counts.verified - counts.failed;
    report_.outcome = engine::EndingName(outcome.ending);
    reportReady_ = true;
    return failed || counts.failed > 0 ? kExitIncomplete : 0;
  }

  const BatchOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  Report& report_;
  TerminalHost host_;
  engine::OwnedSession engine_;
  ProgressLine line_;
  TerminalDisplay display_;
  bool reportReady_ = false;
  MapPicture picture_;                          // what --grid and --png show
  std::unique_ptr<disk::ImageLock> imageLock_;  // save OUT, load IMAGE: held throughout
};

// The file the command works on that `report` names too (the report would overwrite it), or
// nothing.
std::optional<std::string> FileUnderReport(const BatchOptions& options, const std::string& report) {
  std::vector<std::string> files = options.sources;
  for (const std::optional<std::string>& file :
       {std::optional<std::string>(options.drive.drive), options.drive.simImage,
        options.drive.faultPlan, options.drive.traceFile, options.mapFile, options.pngFile})
    if (file && !file->empty()) files.push_back(*file);
  if (!options.image.empty())
    files.insert(files.end(), {options.image, disk::MapFilePath(options.image)});
  for (const std::string& source : options.sources)
    files.push_back(disk::MapFilePath(source));
  for (const std::string& file : files)
    if (util::SameFile(report, file)) return file;
  return std::nullopt;
}

}  // namespace

int RunEngineCommand(const BatchOptions& options, std::FILE* out, std::FILE* err) {
  // The report's path is tried before anything else: a report that cannot be written ends
  // the command before it touches a drive or a file.
  std::unique_ptr<ReportFile> reportFile;
  if (options.jsonFile) {
    if (const std::optional<std::string> file = FileUnderReport(options, *options.jsonFile)) {
      std::fprintf(err, "sectorix: the report %s would write over %s\n", options.jsonFile->c_str(),
                   file->c_str());
      return kExitCannotUse;
    }
    std::string error;
    reportFile = ReportFile::Open(*options.jsonFile, out, error);
    if (!reportFile) {
      std::fprintf(err, "sectorix: %s\n", error.c_str());
      return kExitCannotUse;
    }
  }
  // With the report on the standard output, everything else goes to standard error.
  std::FILE* summary = reportFile && reportFile->ToStandardOutput() ? err : out;
  MessageLog messages(err);
  Report report;
  report.operation = VerbName(options.verb);
  report.diskFormat = DiskFormatOf(disk::kImageGeometry);
  int status = 0;
  if (options.verb == Verb::Map) {
    status = RunMapCommand(options, summary, messages.Stream(), report);
  } else if (options.verb == Verb::Merge) {
    status = RunMergeCommand(options, summary, messages.Stream(), report);
  } else {
    Command command(options, summary, messages.Stream(), report);
    status = command.Run();
  }
  if (!reportFile) return status;
  if (report.out) MeasureWrittenImage(*report.out);
  report.exitStatus = status;
  if (report.outcome.empty()) report.outcome = status >= kExitSignalBase ? "stopped" : "refused";
  if (report.outcome == "refused" || report.outcome == "failed")
    report.reason = messages.LastMessage();
  if (!reportFile->Write(report)) {
    std::fprintf(err, "sectorix: cannot write the report %s\n", reportFile->Path().c_str());
    if (status == 0) status = kExitCannotUse;
  }
  return status;
}

bool WriteUsageReport(const std::string& path, const std::string& operation,
                      const std::string& reason, std::FILE* out, std::FILE* err) {
  std::string error;
  std::unique_ptr<ReportFile> reportFile = ReportFile::Open(path, out, error);
  Report report;
  report.operation = operation;
  report.outcome = "refused";
  report.exitStatus = kExitUsage;
  report.reason = reason;
  report.diskFormat = DiskFormatOf(disk::kImageGeometry);
  if (!reportFile || !reportFile->Write(report)) {
    std::fprintf(err, "sectorix: %s\n",
                 reportFile ? ("cannot write the report " + path).c_str() : error.c_str());
    return false;
  }
  return true;
}

}  // namespace sx::batch
