/*
 * Combines two rescues of one disk, sector by sector, into a new image and map file, and fills a
 * report on the result. Merge::Run sets the order: the paths are checked and locked before an
 * input is read, both inputs are loaded whole into memory, their disks are compared, and only then
 * are sectors chosen and written. The geometry comparison has to come before the merge, because
 * the merge measures both inputs by A's geometry. The report is filled along the way, and the
 * printed summary takes its damage text from it.
 */
#include "app/merge_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/batch_runner.h"
#include "app/files_command.h"
#include "app/report_file.h"
#include "app/rescue_file.h"
#include "app/salvage_text.h"
#include "disk/backends/image_lock.h"
#include "disk/disk_format.h"
#include "disk/image_file.h"
#include "disk/layout.h"
#include "disk/same_disk.h"
#include "disk/whole_image.h"
#include "util/count_text.h"
#include "util/file_descriptor.h"
#include "util/same_file.h"

namespace sx::batch {

namespace {

namespace fs = std::filesystem;
using disk::SectorState;

// One of the rescues merged: its whole image and what its map file says of it.
struct MergeInput {
  std::string path;
  disk::Geometry geometry;
  std::vector<std::uint8_t> bytes;
  disk::SectorStates states{};
  // Comes from the map file. Both inputs carry one, but it is B's that goes into OUT's map.
  std::int64_t currentPos = 0;
};

// Needs both the image and its map file: without the map nothing tells which of the bytes were
// really read. The reason is printed here, so the caller only has to return its exit code.
std::optional<MergeInput> ReadInput(const std::string& path, std::FILE* err) {
  std::string error;
  std::optional<disk::WholeImage> image = disk::ReadWholeImage(path, error);
  if (!image) {
    std::fprintf(err, "sectorix: %s\n", error.c_str());
    return std::nullopt;
  }
  const std::string mapPath = disk::MapFilePath(path);
  const disk::MapFileContents map = disk::ReadMapFile(mapPath, image->geometry);
  if (map.result != disk::MapRead::kRead) {
    std::fprintf(err, "sectorix: cannot use the map file %s: %s\n", mapPath.c_str(),
                 map.result == disk::MapRead::kMissing ? "no such file" : map.error.c_str());
    return std::nullopt;
  }
  // MergeInput is filled as an aggregate, so these values must stay in the order of its fields.
  MergeInput input{path, image->geometry, std::move(image->bytes), map.states, map.currentPos};
  disk::ForgetSectorsNotHeld(*image, input.states);
  return input;
}

// Sectors count from 1, so with 512-byte sectors sector 3 starts at byte 1024. The span points
// into input.bytes and is good only while the input lives unchanged; n must lie within the
// geometry.
std::span<const std::uint8_t> SectorOf(const MergeInput& input, int n) {
  const std::size_t sectorBytes = std::size_t(input.geometry.sectorBytes);
  return std::span<const std::uint8_t>(input.bytes)
      .subspan(std::size_t(n - 1) * sectorBytes, sectorBytes);
}

// The merged disk: its bytes, states and the sectors read in both with different bytes.
struct Merged {
  std::vector<std::uint8_t> bytes;
  disk::SectorStates states{};
  std::vector<int> conflicts;
  // A sector that both inputs read counts in fromA; onlyB takes those that B read and A did not.
  int fromA = 0, onlyB = 0;
};

// Both inputs must have the same geometry, since A's sets the loop's range and the offsets. For
// each sector A's bytes are the first choice and B's fill the gaps; preferB matters only where
// both were read and the bytes differ.
Merged MergeInputs(const MergeInput& a, const MergeInput& b, bool preferB) {
  Merged m;
  m.bytes.assign(static_cast<std::size_t>(a.geometry.Bytes()), 0);
  m.states = disk::MergeMapStates(a.states, b.states);
  for (int n = 1; n <= a.geometry.Sectors(); ++n) {
    const bool readA = a.states[n] == SectorState::kRead;
    const bool readB = b.states[n] == SectorState::kRead;
    if (!readA && !readB) continue;  // zeros, as a new rescue has them
    std::span<const std::uint8_t> sector = readA ? SectorOf(a, n) : SectorOf(b, n);
    if (readA && readB && !std::ranges::equal(SectorOf(a, n), SectorOf(b, n))) {
      m.conflicts.push_back(n);
      if (preferB) {
        sector = SectorOf(b, n);
      } else {
        // MergeMapStates is given the states alone and cannot see that the bytes differ, so the
        // conflict has to be marked after it. A's bytes are still copied below.
        m.states[n] = SectorState::kUnreadable;
      }
    }
    ++(readA ? m.fromA : m.onlyB);
    std::ranges::copy(sector, m.bytes.begin() + a.geometry.OffsetOfSector(n));
  }
  return m;
}

// write may take fewer bytes than asked: if 600 of 1000 go out, the next round passes the
// remaining 400. Empty data succeeds without a call, which is how a raw image's missing header
// gets through.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n <= 0) return false;
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// The image at `work`: a saved image's header unless `raw`, then the whole disk; flushed.
bool WriteImage(const std::string& work, bool raw, const std::vector<std::uint8_t>& bytes) {
  // O_TRUNC drops what an earlier run may have left under this name, and O_NOFOLLOW makes the open
  // fail if the name is a symbolic link.
  util::FileDescriptor fd(
      open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.Get() < 0) return false;
  const std::vector<std::uint8_t> header = raw ? std::vector<std::uint8_t>() : disk::ImageHeader();
  // The fsync comes last and counts towards the result, so the caller goes on to replace OUT only
  // after the data has been flushed.
  return WriteAll(fd.Get(), header) && WriteAll(fd.Get(), bytes) && fsync(fd.Get()) == 0;
}

std::string ConflictLine(const disk::Geometry& geometry, int n) {
  const disk::DiskPosition at = geometry.PositionOfSector(n);
  return "    sector " + std::to_string(n) + " (track " + std::to_string(at.track) + " head " +
         std::to_string(at.head) + " sector " + std::to_string(at.sector) + ")\n";
}

// Serves one run. It keeps references to the option strings and to the report, so both must
// outlive it, and options.sources must hold at least two entries.
class Merge {
 public:
  Merge(const BatchOptions& options, std::FILE* out, std::FILE* err, Report& report)
      : a_(options.sources[0]),
        b_(options.sources[1]),
        out_(options.image),
        preferB_(options.preferB),
        stdout_(out),
        err_(err),
        report_(report),
        kind_(ImageKindOf(out_, std::nullopt)) {}

  int Run() {
    // Set before the checks, so that the report names OUT even when the merge is refused.
    report_.out = WrittenImage(out_, kind_);
    if (const int refused = Refusal(); refused != 0) return refused;
    std::optional<MergeInput> a = ReadInput(a_, err_);
    if (!a) return kExitCannotUse;
    std::optional<MergeInput> b = ReadInput(b_, err_);
    if (!b) return kExitCannotUse;
    if (const std::string difference = Difference(*a, *b); !difference.empty()) {
      std::fprintf(err_, "sectorix: %s: not merged\n", difference.c_str());
      return kExitCannotUse;
    }
    const Merged merged = MergeInputs(*a, *b, preferB_);
    // Filled before writing, so a merge that cannot be written still reports its counts and
    // conflicts.
    report_.merge = MergeReport{a_, b_, merged.fromA, merged.onlyB, preferB_, merged.conflicts};
    report_.diskFormat = DiskFormatOf(a->geometry);
    if (!WriteOut(merged, b->currentPos)) {
      report_.outcome = "failed";
      return kExitCannotUse;
    }
    AddToReport(merged);
    std::fputs(SummaryText(merged).c_str(), stdout_);
    std::fflush(stdout_);
    return disk::CountStates(merged.states).read == merged.states.Sectors() ? 0 : kExitIncomplete;
  }

 private:
  // OUT that is A or B, the same rescue twice, or work another run holds: exit 2 before
  // anything is read.
  int Refusal() {
    for (const std::string* source : {&a_, &b_})
      if (util::SameFile(out_, *source)) {
        std::fprintf(err_, "sectorix: %s is %s: merge into a new OUT\n", out_.c_str(),
                     source->c_str());
        return kExitCannotUse;
      }
    if (util::SameFile(a_, b_)) {
      std::fprintf(err_, "sectorix: %s and %s are the same rescue\n", a_.c_str(), b_.c_str());
      return kExitCannotUse;
    }
    std::error_code ec;
    // symlink_status looks at the name itself while status follows a link. A link whose target is
    // missing therefore exists but is no regular file, and is refused here; WriteOut needs the
    // target to resolve.
    if (fs::exists(fs::symlink_status(out_, ec)) && !fs::is_regular_file(fs::status(out_, ec))) {
      std::fprintf(err_, "sectorix: %s is not a regular file\n", out_.c_str());
      return kExitCannotUse;
    }
    // No save or load works on any of the three meanwhile.
    for (const std::string* path : {&a_, &b_, &out_}) {
      bool inUse = false;
      std::unique_ptr<disk::ImageLock> lock = disk::ImageLock::TakeWork(*path, inUse);
      if (inUse) {
        std::fprintf(err_, "sectorix: %s\n", disk::WorkInUseMessage(*path).c_str());
        return kExitCannotUse;
      }
      // Kept in the member rather than in this function, so the locks last through reading,
      // merging and renaming. After a refusal at a later path, those already taken go with the
      // Merge object.
      locks_.push_back(std::move(lock));
    }
    return 0;
  }

  // How B's disk differs from A's, as a continue tells the disk in the drive from OUT's.
  std::string Difference(const MergeInput& a, const MergeInput& b) const {
    // Must be tested first: the comparison below and MergeInputs work on two disks of one size. An
    // empty result means that the merge may go on.
    if (a.geometry != b.geometry)
      return b.path + " holds a " + disk::DescribeGeometry(b.geometry) + " disk, " + a.path +
             " a " + disk::DescribeGeometry(a.geometry) + " one";
    // The source gets a pointer to these conditions, so they must stay alive as long as it is
    // used.
    const disk::SectorConditions conditions = disk::ConditionsOf(b.states);
    disk::ImageSectorSource other(b.bytes, &conditions);
    return disk::DiskDifference(a.bytes, a.states, a.path, other, b.path);
  }

  // OUT.merge written and flushed, renamed to OUT (the file a symbolic link OUT names), then
  // OUT.map written.
  bool WriteOut(const Merged& merged, std::int64_t currentPos) {
    std::error_code ec;
    const bool link = fs::is_symlink(fs::symlink_status(out_, ec));
    // For a new OUT the status call can leave "no such file" in ec, which is no failure here.
    // After the clearing, only an error from canonical can stop the write.
    ec.clear();
    // Resolving the link puts the work file beside the real file, so the rename stays in one
    // directory and the link itself survives. The map file is still named after OUT as given.
    const std::string target = link ? fs::canonical(out_, ec).string() : out_;
    const std::string work = target + ".merge";
    // Unreadable sectors do not count against this: with 2879 sectors read and one unreadable the
    // map says finished, though Run returns kExitIncomplete.
    const bool complete = disk::CountStates(merged.states).notRead == 0;
    const std::string mapText =
        disk::FormatMapFile(merged.states, currentPos,
                            complete ? disk::MapProgress::kFinished : disk::MapProgress::kStopped);
    if (ec || !WriteImage(work, kind_ == disk::ImageKind::kRaw, merged.bytes)) {
      unlink(work.c_str());
      std::fprintf(err_, "sectorix: cannot write %s; %s is as it was\n", work.c_str(),
                   out_.c_str());
      return false;
    }
    // The work file is not removed on failure from here on, since it may be the one complete copy
    // of the merge.
    switch (disk::ReplaceImage(work, target, mapText, disk::MapFilePath(out_))) {
      case disk::Replacement::kDone:
        return true;
      case disk::Replacement::kWorkKept:
        std::fprintf(err_, "sectorix: cannot replace %s by %s; the merge is in %s\n", out_.c_str(),
                     work.c_str(), work.c_str());
        return false;
      case disk::Replacement::kMapClaimsNothing:
        std::fprintf(err_, "sectorix: the merge is in %s, but its map file %s cannot be written\n",
                     out_.c_str(), disk::MapFilePath(out_).c_str());
        return false;
    }
    return false;
  }

  // The report of OUT as a rescue: its counts, and the files its sectors not read hit.
  void AddToReport(const Merged& merged) {
    const disk::SectorConditions conditions = disk::ConditionsOf(merged.states);
    CountConditions(report_, conditions);
    disk::ImageSectorSource source(merged.bytes, &conditions);
    AddDamageOf(report_, source, conditions);
    AddImageBytes(report_, merged.bytes, {});
    report_.outcome = "done";
  }

  // Call it after AddToReport, because DamageText reads what that put into report_.
  std::string SummaryText(const Merged& merged) const {
    const disk::MapCounts counts = disk::CountStates(merged.states);
    std::string text = "merge " + a_ + " and " + b_ + " into " + out_ + ": done\n";
    text += "  sectors read " + std::to_string(counts.read) + " (from " + a_ + " " +
            std::to_string(merged.fromA) + ", from " + b_ + " only " +
            std::to_string(merged.onlyB) + "), unreadable " + std::to_string(counts.unreadable) +
            ", not read " + std::to_string(counts.notRead) + "\n";
    if (merged.conflicts.empty()) {
      text += "  conflicts: none\n";
    } else {
      text += "  conflicts: " + util::Counted(static_cast<int>(merged.conflicts.size()), "sector") +
              " read in both with different bytes, " +
              (preferB_ ? "kept as " + b_ + " has them, read\n"
                        : "kept as " + a_ + " has them, unreadable\n");
      for (const int n : merged.conflicts)
        text += ConflictLine(merged.states.DiskGeometry(), n);
    }
    return text + DamageText(report_);
  }

  const std::string& a_;
  const std::string& b_;
  const std::string& out_;
  bool preferB_;
  std::FILE* stdout_;
  std::FILE* err_;
  Report& report_;
  disk::ImageKind kind_;  // OUT's, by its name
  std::vector<std::unique_ptr<disk::ImageLock>> locks_;
};

}  // namespace

// The Merge object is local, so the locks it took are released when this returns, whatever the
// result.
int RunMergeCommand(const BatchOptions& options, std::FILE* out, std::FILE* err, Report& report) {
  Merge merge(options, out, err, report);
  return merge.Run();
}

}  // namespace sx::batch
