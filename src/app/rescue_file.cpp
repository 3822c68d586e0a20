/*
 * Keeps a rescue's image, its map file and their copy in memory in step from the opening to the
 * end of a run. OpenRescue either loads an earlier rescue or lays down a blank one, MergeRun adds
 * what a run read, and FinishRun then decides whether work built beside an existing OUT takes its
 * place. All of them share one RescueFile, whose path and mapPath name where the work is at that
 * moment and change once it becomes OUT. The order of writes carries the safety: a map file must
 * not claim sectors that have not reached the image.
 */
#include "app/rescue_file.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "disk/disk_format.h"
#include "disk/image_file.h"
#include "disk/same_disk.h"
#include "disk/whole_image.h"
#include "engine/save_image.h"
#include "util/count_text.h"
#include "util/file_descriptor.h"

namespace sx::batch {

namespace fs = std::filesystem;

namespace {

// Offset of sector 1 in the file. Sector offsets are counted from here, so the same arithmetic
// serves both kinds of image.
std::int64_t DataStart(bool raw) {
  return raw ? 0 : disk::kImageDataStart;
}

// pwrite may take fewer bytes than asked, so the rest is sent from where it stopped. A return of 0
// ends the loop as a failure, because length would not shrink.
bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t length, std::int64_t offset) {
  while (length > 0) {
    const ssize_t n = pwrite(fd, data, length, offset);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// A new image: the header of a saved image (none for a raw one), then the whole disk as zeros.
bool CreateImage(const RescueFile& rescue) {
  util::FileDescriptor fd(
      open(rescue.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.Get() < 0) return false;
  std::vector<std::uint8_t> content =
      rescue.raw ? std::vector<std::uint8_t>() : disk::ImageHeader();
  content.insert(content.end(), rescue.bytes.begin(), rescue.bytes.end());
  return WriteAllAt(fd.Get(), content.data(), content.size(), 0) && fsync(fd.Get()) == 0 &&
         disk::SyncDirectoryOf(rescue.path);
}

std::int64_t ImageBytes(const RescueFile& rescue) {
  return DataStart(rescue.raw) + std::int64_t(rescue.bytes.size());
}

// A file the rescue writes to may be new or a regular file, never anything else.
bool UsableAsFile(const std::string& path) {
  std::error_code ec;
  // The link itself is looked at, not its target: a symbolic link under the work file's name is
  // refused, as writing through it would change some other file.
  const fs::file_status status = fs::symlink_status(path, ec);
  return !fs::exists(status) || fs::is_regular_file(status);
}

// The map file goes first, so an interruption between the two steps cannot leave a map file
// without its image.
void RemoveImage(const RescueFile& rescue) {
  disk::RemoveMapFile(rescue.mapPath);
  unlink(rescue.path.c_str());
  disk::SyncDirectoryOf(rescue.path);
}

}  // namespace

disk::ImageKind ImageKindOf(const std::string& path, std::optional<disk::ImageKind> format) {
  return format ? *format : disk::ImageKindOfName(path, disk::ImageKind::kRaw);
}

// Refusals on the way to continuing come before anything is written, so they leave OUT and its map
// file untouched. Files are created only past that branch, for a missing OUT or a forced start.
std::optional<RescueFile> OpenRescue(const std::string& path, disk::ImageKind kind, bool force,
                                     const disk::Geometry& geometry, std::string& refusal) {
  if (kind == disk::ImageKind::kSaved && geometry != disk::kImageGeometry) {
    refusal = "a saved image holds a " + disk::DescribeGeometry(disk::kImageGeometry) +
              " disk; give a raw image (--format raw) for this " +
              disk::DescribeGeometry(geometry) + " disk";
    return std::nullopt;
  }
  RescueFile rescue;
  rescue.out = path;
  rescue.outFile = path;
  rescue.path = path;
  rescue.mapPath = disk::MapFilePath(path);
  rescue.raw = kind == disk::ImageKind::kRaw;
  std::error_code ec;
  // A dangling symbolic link counts as being there, because the link is not followed here. The
  // next check does follow it, finds no regular file and refuses, so no image is created through
  // the link.
  const bool exists = fs::exists(fs::symlink_status(path, ec));
  if (exists && !fs::is_regular_file(fs::status(path, ec))) {
    refusal = path + " is not a regular file";
    return std::nullopt;
  }
  if (exists && !force) {
    const disk::MapFileContents map = disk::ReadMapFile(rescue.mapPath, geometry);
    if (map.result == disk::MapRead::kMissing) {
      refusal = path + " is there without its map file " + rescue.mapPath +
                ": give --force to start the rescue anew over it";
      return std::nullopt;
    }
    if (map.result == disk::MapRead::kInvalid) {
      refusal = "cannot use the map file " + rescue.mapPath + ": " + map.error +
                " (give --force to start the rescue anew)";
      return std::nullopt;
    }
    std::string error;
    std::optional<disk::WholeImage> whole = disk::ReadWholeImage(path, error);
    if (!whole) {
      refusal = error + " (give --force to start the rescue anew)";
      return std::nullopt;
    }
    // Equal flags mean the kinds differ, as one says "saved" and the other "raw": a saved file
    // with a raw rescue gives true and true, a raw file with a saved rescue false and false.
    if (whole->saved == rescue.raw) {
      refusal =
          path +
          (rescue.raw ? " is a saved image, not a raw one (give --format sav to continue it"
                      : " is a raw image, not a saved one (give --format raw to continue it") +
          ", or --force to start the rescue anew)";
      return std::nullopt;
    }
    if (whole->geometry != geometry) {
      refusal = path + " holds a " + disk::DescribeGeometry(whole->geometry) +
                " disk; the disk in the drive is " + disk::DescribeGeometry(geometry) +
                " (give --force to start the rescue anew)";
      return std::nullopt;
    }
    rescue.bytes = std::move(whole->bytes);
    rescue.states = map.states;
    // Sectors the file lacks are not in the rescue, whatever the map file says.
    disk::ForgetSectorsNotHeld(*whole, rescue.states);
    rescue.continued = true;
    return rescue;
  }
  // Started anew over an OUT that is there: built beside it, OUT left as it is for now.
  if (exists) {
    rescue.replaces = true;
    // The link is resolved so that the work is built beside the real file, in the same directory,
    // and the replacement later leaves the link standing.
    if (fs::is_symlink(fs::symlink_status(path, ec))) rescue.outFile = fs::canonical(path, ec);
    if (ec) {
      refusal = "cannot follow the link " + path;
      return std::nullopt;
    }
    rescue.path = engine::PartialImagePath(rescue.outFile);
    rescue.mapPath = disk::MapFilePath(rescue.path);
    for (const std::string& file : {rescue.path, rescue.mapPath})
      if (!UsableAsFile(file)) {
        refusal = file + " is there and is not a regular file";
        return std::nullopt;
      }
  }
  rescue.bytes.assign(static_cast<std::size_t>(geometry.Bytes()), 0);
  rescue.states = disk::AllSectors(disk::SectorState::kNotRead, geometry);
  rescue.mapText = disk::FormatMapFile(rescue.states, 0, disk::MapProgress::kStopped);
  // The map file that claims nothing goes first: an image of zeros beside it is never taken
  // for a finished one.
  if (!disk::WriteMapFileText(rescue.mapPath, rescue.mapText) || !CreateImage(rescue)) {
    // Removing the failed files before measuring the room lets the space they took count as free
    // again. Both sizes passed below are equal, so the message gives no smaller need for a
    // continue.
    RemoveImage(rescue);
    refusal = "cannot write " + rescue.path;
    if (std::string room = RoomShortfall(rescue.path, ImageBytes(rescue), ImageBytes(rescue));
        !room.empty())
      refusal += ": " + room;
    return std::nullopt;
  }
  return rescue;
}

std::string ContinuingText(const RescueFile& rescue) {
  // Unreadable sectors count as still to read: with 10 not read and 2 unreadable the text says 12.
  const disk::MapCounts left = disk::CountStates(rescue.states);
  return "continuing the rescue in " + rescue.path + ": " +
         util::Counted(left.notRead + left.unreadable, "sector") + " still to read";
}

std::string DiskDifference(const RescueFile& rescue, disk::SectorSource& drive) {
  return disk::DiskDifference(rescue.bytes, rescue.states, rescue.path, drive);
}

bool MergeRun(RescueFile& rescue, const RunResult& run, std::int64_t currentPos,
              std::string& error) {
  // The merge works on a copy of the states. If a write fails below, the rescue keeps its old
  // states, which match the map file still on disk.
  disk::SectorStates merged = rescue.states;
  std::vector<int> newlyRead;
  const std::size_t kSector = std::size_t(rescue.states.DiskGeometry().sectorBytes);
  for (int n = 1; n <= rescue.states.Sectors() && n <= run.states.Sectors(); ++n) {
    const disk::SectorState now = run.states[n];
    disk::SectorState& kept = merged[n];
    // A sector already read is never downgraded or overwritten by a later run. Otherwise read
    // beats unreadable, and unreadable beats not read; a sector this run did not reach keeps its
    // state.
    if (kept == disk::SectorState::kRead) continue;
    if (now == disk::SectorState::kRead) {
      newlyRead.push_back(n);
      kept = now;
    } else if (now == disk::SectorState::kUnreadable) {
      kept = now;
    }
  }
  if (!newlyRead.empty()) {
    util::FileDescriptor fd(open(rescue.path.c_str(), O_WRONLY | O_CLOEXEC));
    bool ok = fd.Get() >= 0;
    for (const int n : newlyRead) {
      if (!ok) break;
      // Sectors count from 1, offsets from 0: with 512-byte sectors, sector 3 starts at byte 1024
      // of the disk, and in the file at DataStart plus 1024.
      const std::size_t at = static_cast<std::size_t>(n - 1) * kSector;
      ok = WriteAllAt(fd.Get(), run.bytes.data() + at, kSector,
                      DataStart(rescue.raw) + static_cast<std::int64_t>(at));
    }
    // The data reaches the storage before the map file that claims it.
    if (!ok || fsync(fd.Get()) != 0) {
      error = "cannot write " + rescue.path;
      return false;
    }
    // The copy in memory follows only after the flush, so it takes no sector whose write to the
    // image failed.
    for (const int n : newlyRead) {
      const std::size_t at = static_cast<std::size_t>(n - 1) * kSector;
      std::copy_n(run.bytes.begin() + static_cast<std::ptrdiff_t>(at), kSector,
                  rescue.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  // Finished means that every sector was tried, not that every one was read: unreadable sectors
  // may remain.
  const bool complete = disk::CountStates(merged).notRead == 0;
  std::string mapText = disk::FormatMapFile(
      merged, currentPos, complete ? disk::MapProgress::kFinished : disk::MapProgress::kStopped);
  if (!disk::WriteMapFileText(rescue.mapPath, mapText)) {
    error = "cannot write the map file " + rescue.mapPath;
    return false;
  }
  rescue.states = merged;
  rescue.mapText = std::move(mapText);
  return true;
}

// Call it after the run's merge, since it judges by the merged states. A rescue working directly
// in OUT has nothing to replace and returns at once.
RescueEnd FinishRun(RescueFile& rescue, bool stopped, std::string& error) {
  if (!rescue.replaces) return RescueEnd::kInPlace;
  // This comes before the test for a stop, so a stopped run that read nothing is discarded as
  // well, not kept.
  if (disk::CountStates(rescue.states).read == 0) {
    RemoveImage(rescue);
    return RescueEnd::kDiscarded;
  }
  if (stopped) return RescueEnd::kKept;
  switch (disk::ReplaceImage(rescue.path, rescue.outFile, rescue.mapText,
                             disk::MapFilePath(rescue.out))) {
    case disk::Replacement::kDone:
      break;
    case disk::Replacement::kWorkKept:
      error = "cannot replace " + rescue.out + " by " + rescue.path + "; what was read is in " +
              WorkText(rescue);
      return RescueEnd::kFailed;
    case disk::Replacement::kMapClaimsNothing:
      // The image is OUT now, with a map file that claims nothing: it counts as not read.
      error = "the new rescue is in " + rescue.out + ", but its map file " +
              disk::MapFilePath(rescue.out) + " cannot be written";
      // Although the call fails, the image has moved, so the paths must follow it; later messages
      // and writes would otherwise go to a work file that is gone.
      rescue.path = rescue.out;
      rescue.mapPath = disk::MapFilePath(rescue.out);
      rescue.replaces = false;
      return RescueEnd::kFailed;
  }
  rescue.path = rescue.out;
  rescue.mapPath = disk::MapFilePath(rescue.out);
  rescue.replaces = false;
  return RescueEnd::kReplaced;
}

std::string WorkText(const RescueFile& rescue) {
  return rescue.path + " with its map file " + rescue.mapPath;
}

std::string RoomShortfall(const std::string& path, std::int64_t needed,
                          std::int64_t continueNeeds) {
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) dir = ".";
  struct statvfs fsInfo {};
  // When the file system cannot be asked, the result is empty, as if there were room: the caller
  // then reports its failure without giving a reason.
  if (statvfs(dir.c_str(), &fsInfo) != 0) return {};
  const std::int64_t free =
      static_cast<std::int64_t>(fsInfo.f_bavail) * static_cast<std::int64_t>(fsInfo.f_frsize);
  if (free >= needed) return {};
  constexpr std::int64_t kKiB = 1024;
  // The need is rounded up and the free space down, so the text cannot show equal numbers for a
  // real shortfall: 1025 bytes needed with 1024 free reads 2 KiB against 1 KiB.
  auto kib = [](std::int64_t bytes) { return std::to_string((bytes + kKiB - 1) / kKiB) + " KiB"; };
  std::string text = "no room for the rescue beside " + path + ": the run needed " + kib(needed) +
                     " there, " + std::to_string(free / kKiB) + " KiB are free";
  if (continueNeeds < needed) text += " (a continue needs " + kib(continueNeeds) + ")";
  return text;
}

}  // namespace sx::batch
