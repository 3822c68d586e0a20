#include "engine/load_image.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "disk/backends/image_lock.h"
#include "disk/bios.h"
#include "disk/fat.h"
#include "disk/fat_copies.h"
#include "disk/image_file.h"
#include "disk/layout.h"
#include "disk/sector_io.h"
#include "disk/sector_source.h"
#include "engine/change_watch.h"
#include "engine/entry_reach.h"
#include "engine/fat_access.h"
#include "engine/image_end_cut.h"
#include "engine/image_map.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/session.h"
#include "engine/walk.h"

namespace sx::engine {

namespace {

// Tracks 0 and 1 are always written, whatever their clusters hold.
constexpr int kFirstSkippableTrack = 2;
// The file's second to tenth sectors are the saved disk's first FAT.
constexpr int kSectorsHoldingFat = 10;

std::string ShortImageText(int sectors) {
  return "The saved image holds only " + std::to_string(sectors) + " sectors." + kLineBreak +
         "The rest of the disk will be empty.";
}

bool EntryFree(int entry) {
  return entry == 0;
}
bool EntryInUse(int entry) {
  return !EntryFree(entry) && !disk::IsBadEntry(entry);
}

// The saved disk's file system: its layout (none when it has no FAT12 the program knows: then
// every sector is data in use) and its FAT entries per sector in that layout, a cluster in use
// in any of its FAT copies in use; whether those copies differ in more than bad marks.
struct ImageFileSystem {
  std::optional<disk::Layout> layout;
  std::string noLayoutReason;  // why there is no layout
  PerSector<int> fat{};
  bool copiesDiffer = false;
  // The sectors its directory entries reach, even where every FAT copy calls them free.
  PerSector<bool> reached{};
};

// The sectors of the open image file.
class ImageFileSectors final : public disk::SectorSource {
 public:
  explicit ImageFileSectors(const disk::ImageFile& file) : file_(file) {}
  std::optional<disk::SectorBytes> Sector(int n) override {
    disk::SectorBytes bytes{};
    if (!file_.ReadImageSectorAt(bytes, n)) return std::nullopt;
    return bytes;
  }

 private:
  const disk::ImageFile& file_;
};

// Every FAT copy of the image taken together, and its entries: a cluster any copy chains or an
// entry reaches is not skipped as free.
void JoinImageFatCopies(const disk::ImageFile& file, ImageFileSystem& image) {
  const disk::Layout& l = *image.layout;
  ImageFileSectors sectors(file);
  const std::vector<disk::FatCopy> copies = disk::ReadFatCopies(l, sectors);
  image.copiesDiffer = !disk::DifferingClusters(l, copies).empty();
  for (int cluster = 2; cluster <= l.LastCluster(); ++cluster) {
    const int first = l.FirstSectorOfCluster(cluster);
    const int joined = disk::JoinedEntry(copies, cluster, image.fat[first]);
    if (!EntryInUse(joined)) continue;
    for (int n = first; n < first + l.sectorsPerCluster; ++n)
      image.fat[n] = joined;
  }
  image.reached = SectorsEntriesReach(l, sectors);
}

// The checks before anything is written; false when the load is refused or cancelled (the
// message has been shown and the file closed).
bool CheckImage(Session& session, ImageKind kind, disk::ImageFile& file, ImageFileSystem& image) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  if (const std::optional<disk::DiskFormat> other =
          OtherFormatOfImage(s.SavedFileName, kind, geometry)) {
    ShowWarning(session, OtherFormatText(*other, geometry));
    return false;
  }
  PerSector<int>& imageFat = image.fat;
  // A map built from a FAT that could not be read cannot tell that the disk holds no data; on
  // a map with a layout any cluster in use counts, on one without every sector is in use.
  bool holdsData = session.engine.FatUnreadable;
  for (int n = 1; n <= geometry.Sectors() && !holdsData; ++n) {
    if (s.DiskLayout && s.DiskLayout->ClusterOfSector(n) == 0) continue;
    holdsData = s.SectorArea[n] == SectorAreaCode::kUsed;
  }
  if (holdsData &&
      AskWarning(session, kLoadDataOnDiskText, MessageButtons::OkCancel) != MessageResult::Ok)
    return false;
  auto refuse = [&](const std::string& text) {
    ShowWarning(session, text);
    file.CloseImageFile();
    return false;
  };
  const int opened = kind == ImageKind::kRaw ? file.OpenRawImageFile(s.SavedFileName)
                                             : file.OpenImageFile(s.SavedFileName);
  if (opened == -2) return refuse(kNotSavedWithSectorixText);
  if (opened != 0) return refuse(kCannotReadFileText);
  const int dataStart = file.ImageDataStart();
  if (!file.CheckImageSize(dataStart, geometry.sectorBytes, 0)) return refuse(kSizeNotSectorsText);
  const std::int64_t endLimit = std::int64_t{session.engine.Draw().EndPosition()} *
                                    geometry.SectorsPerTrack() * geometry.sectorBytes +
                                dataStart;
  if (!file.CheckImageSize(0, 0, endLimit)) return refuse(kSizeBeyondEndText);
  // An image too short to hold its own FAT cannot be carried over; one without a FAT12 is
  // copied as it is.
  const std::int64_t sectorsInFile = (file.Length() - dataStart) / geometry.sectorBytes;
  image.layout = file.ReadImageLayout(s.SectorBuffer, &image.noLayoutReason);
  if (image.layout) {
    const int holdingFat = image.layout->FirstFatSector(0) + image.layout->FatSectorsInUse() - 1;
    if (sectorsInFile < std::max(holdingFat, kSectorsHoldingFat) ||
        !file.ReadImageFat(s.SectorBuffer, *image.layout, imageFat))
      return refuse(kSizeNotSectorsText);
    JoinImageFatCopies(file, image);
  } else {
    if (sectorsInFile < 1) return refuse(kSizeNotSectorsText);
    imageFat.fill(disk::kAllDataEntry);
  }
  for (int n = 1; n <= geometry.Sectors(); ++n) {
    if (s.SectorArea[n] != SectorAreaCode::kMarkedBad || disk::IsBadEntry(imageFat[n])) continue;
    if (s.RecoverOptions[recover_row::kJumpBad] && EntryFree(imageFat[n])) continue;
    return refuse(kBadWhereDataText + std::to_string(n) + ")");
  }
  // An image whose map file does not claim the system area would write a broken file system.
  // The area is the program's own at the least, and the image's own where its root directory
  // ends later.
  const int lastSystemSector =
      image.layout ? std::max(kLastRoot, image.layout->FirstDataSector() - 1) : kLastRoot;
  // Without a map file nothing says a sector was not read: the image counts as read in full,
  // and the user is told so.
  const disk::MapFileContents map = ReadImageMap(
      s.SavedFileName, static_cast<int>(std::min<std::int64_t>(sectorsInFile, geometry.Sectors())),
      geometry);
  if (map.result == disk::MapRead::kMissing) ShowWarning(session, NoMapFileText(s.SavedFileName));
  if (LacksFileSystem(map.states, lastSystemSector) &&
      AskWarning(session, kImageLacksFileSystemText, MessageButtons::OkCancel) !=
          MessageResult::Ok) {
    file.CloseImageFile();
    return false;
  }
  // Beyond the image's end the disk is left without files: the user agrees to that first.
  if (sectorsInFile < geometry.Sectors()) {
    const auto answer = AskWarning(session, ShortImageText(static_cast<int>(sectorsInFile)),
                                   MessageButtons::OkCancel);
    if (answer != MessageResult::Ok) {
      file.CloseImageFile();
      return false;
    }
  }
  return true;
}

// Clusters with a sector beyond the image's end hold nothing the loaded disk knows of in full:
// free, but for the bad marks this disk has.
void FreeBeyondImage(SharedState& s, std::int64_t sectorsInFile) {
  const disk::Geometry& geometry = s.geometry;
  if (!s.DiskLayout) return;
  const disk::Layout& l = *s.DiskLayout;
  for (int n = l.FirstDataSector(); n <= geometry.Sectors(); ++n) {
    const int cluster = l.ClusterOfSector(n);
    const int lastOfCluster = l.FirstSectorOfCluster(cluster) + l.sectorsPerCluster - 1;
    if (cluster && lastOfCluster > sectorsInFile && s.SectorArea[n] != SectorAreaCode::kMarkedBad)
      s.SectorFat[n] = 0;
  }
}

bool SideHoldsData(const disk::Geometry& geometry, const PerSector<int>& imageFat, int track,
                   int head) {
  for (int j = 1; j <= geometry.sectorsPerSide; ++j)
    if (EntryInUse(imageFat[geometry.SectorNumberAt(track, head, j)])) return true;
  return false;
}

// Takes the image's FAT entries of the count sectors from (track, head, 1) over into the map.
void TakeOverEntries(Session& session, const PerSector<int>& imageFat, int track, int head,
                     int count) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  if (!s.DiskLayout) return;  // no FAT is kept for a disk without one
  for (int j = 1; j <= count; ++j) {
    const int n = geometry.SectorNumberAt(track, head, j);
    const int entry = imageFat[n];
    const bool diskFree = s.SectorArea[n] == SectorAreaCode::kFree;
    if (diskFree && !s.RecoverOptions[recover_row::kMarkBad] && disk::IsBadEntry(entry)) continue;
    // A sector bad on this disk stays marked bad where the image's cluster is free.
    if (s.SectorArea[n] == SectorAreaCode::kMarkedBad && EntryFree(entry)) continue;
    s.SectorFat[n] = entry;
    // Shown as the image's entry makes it; the map's areas follow at the reload after the load.
    session.engine.Draw().DrawAreaCell(disk::ClassifySector(s, track, head, j), {track, head, j});
  }
}

// The map takes the layout the disk has after the load: the image's when the load writes
// track 0 (its boot sector), else the disk's own. When that is the image's layout but not the
// map's, the map becomes the image's FAT, keeping the clusters bad on this disk that the image
// leaves free. False when the disk keeps a layout other than the image's: its FAT then stays
// as it is, and the image's data is copied without one.
bool AdoptImageLayout(Session& session, const ImageFileSystem& image, bool writesTrackZero) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  if (writesTrackZero) s.NoLayoutReason = image.noLayoutReason;
  if (s.DiskLayout == image.layout) return true;
  if (!writesTrackZero) return false;
  PerSector<int> fat = image.fat;
  if (image.layout) {
    for (int n = 1; n <= geometry.Sectors(); ++n) {
      const int cluster = image.layout->ClusterOfSector(n);
      if (s.SectorArea[n] != SectorAreaCode::kMarkedBad || cluster == 0 || !EntryFree(image.fat[n]))
        continue;
      const int first = image.layout->FirstSectorOfCluster(cluster);
      for (int m = first; m < first + image.layout->sectorsPerCluster; ++m)
        fat[m] = kFatBadMark;
    }
  }
  s.DiskLayout = image.layout;
  for (int n = 1; n <= geometry.Sectors(); ++n) {
    s.SectorFat[n] = fat[n];
    const disk::DiskPosition at = geometry.PositionOfSector(n);
    s.SectorArea[n] = disk::ClassifySector(s, at.track, at.head, at.sector);
  }
  session.engine.Draw().RedrawSectorMap();
  return true;
}

constexpr const char* kFileSystemNotUsable = "The disk's file system is not usable.";

std::string SidesNotWrittenText(const std::vector<std::pair<int, int>>& sides) {
  std::string text = std::string("Can't write all the image to the floppy disk.") + kLineBreak +
                     "(Track sides not written: " + std::to_string(sides.size()) + ")";
  const bool systemArea =
      std::any_of(sides.begin(), sides.end(), [](const auto& side) { return side.first == 0; });
  if (systemArea) text += std::string(kLineBreak) + kFileSystemNotUsable;
  return text;
}

// A disk taken out after the load wrote track 0 holds part of the image's system area over
// what was there: its file system is not usable.
std::string DiskChangedText(bool trackZeroWritten) {
  std::string text = kDiskChangedMarksText;
  if (trackZeroWritten) text += std::string(kLineBreak) + kFileSystemNotUsable;
  return text;
}

}  // namespace

const char* const kLoadDataOnDiskText =
    "Loading image with data on floppy disk.\r\nOK to continue?";
const char* const kNotSavedWithSectorixText = "The file provided was not saved with Sectorix.";
const char* const kCannotReadFileText = "Can't read the file provided.";
const char* const kSizeNotSectorsText =
    "The disk image size is not compatible with a floppy disk sector.";
const char* const kSizeBeyondEndText =
    "The disk image size is not compatible\r\nwith the END cursor position.";
const char* const kBadWhereDataText =
    "The floppy disk has bad sectors where data should be. (Sector ";

std::optional<disk::DiskFormat> OtherFormatOfImage(const std::string& path, ImageKind kind,
                                                   const disk::Geometry& disk) {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  // A saved image, whatever its length, holds the sectors of a 1.44 MB disk from the first on.
  const std::optional<disk::DiskFormat> format =
      kind == ImageKind::kSaved ? disk::FormatOfGeometry(disk::kImageGeometry)
                                : disk::FormatOfImageBytes(static_cast<std::int64_t>(bytes));
  if (!format || disk::FactsOf(*format).geometry == disk) return std::nullopt;
  return format;
}

std::string OtherFormatText(disk::DiskFormat image, const disk::Geometry& disk) {
  const std::optional<disk::DiskFormat> own = disk::FormatOfGeometry(disk);
  return std::string("The image is a ") + disk::FactsOf(image).name +
         " disk; the disk in the drive is " +
         (own ? std::string(disk::FactsOf(*own).name) : disk::DescribeGeometry(disk)) + ".";
}

Outcome LoadImageToDisk(Session& session, ImageKind kind) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  session.engine.SidesNotWritten.clear();
  // No save builds NAME while it is loaded. An image in a directory the user may not write
  // cannot be given a lock file, nor be written there by a save of this user: it is loaded
  // without one.
  std::unique_ptr<disk::ImageLock> lock;
  if (disk::WorkLockPath(s.SavedFileName) != session.engine.WorkLockHeld) {
    bool inUse = false;
    lock = disk::ImageLock::TakeWork(s.SavedFileName, inUse);
    if (inUse) {
      ShowWarning(session, disk::WorkInUseMessage(s.SavedFileName));
      return Refused();
    }
  }
  disk::ImageFile file;
  file.SetDiskGeometry(geometry);
  ImageFileSystem image;
  if (!CheckImage(session, kind, file, image)) return Refused();
  const PerSector<int>& imageFat = image.fat;

  // Sectors the file holds: an image shorter than the range ends the walk at its end.
  const std::int64_t imageSectors = (file.Length() - file.ImageDataStart()) / geometry.sectorBytes;
  std::int64_t sectorsLeftInFile = imageSectors;
  bool readFailed = false;

  Position pos{d.StartPosition() - 1, 0, 1};
  const bool startsAtTrackZero = pos.track == 0;
  const bool takesOverFat = AdoptImageLayout(session, image, startsAtTrackZero);
  BeginOperation(session);
  // The disk check before the load took in a change made before GO; one met from here on
  // ends the load.
  const ChangeWatch watch(session.engine);
  // A write the drive refuses as write-protected ends it the same way.
  const ProtectWatch protect(session.engine);
  bool changed = false;
  bool writeProtected = false;
  bool trackZeroWritten = false;  // a write of track 0 was carried out (good or failed)
  bool fatFailed = false;
  s.SectorsPerRead = 1;
  d.DrawStepSelector();
  while (s.ActiveOperation == Mode::kRecover && !s.OperationDone) {
    ShowPosition(session, {pos.track, pos.head, 1});
    const int present =
        static_cast<int>(std::min<std::int64_t>(sectorsLeftInFile, geometry.sectorsPerSide));
    // Track 0 is written whole, zeros where the image ends early, so no directory entry of the
    // old disk survives the load.
    const int count = pos.track == 0 ? geometry.sectorsPerSide : present;
    const bool written =
        pos.track < kFirstSkippableTrack || !s.RecoverOptions[recover_row::kJumpBad] ||
        SideHoldsData(geometry, imageFat, pos.track, pos.head) ||
        AnyReached(geometry, image.reached, pos.track, pos.head, 1, geometry.sectorsPerSide);
    // Every side takes the data of its own place in the file, written or not.
    if (!file.ReadImageSectors(s.SectorBuffer, present)) {
      readFailed = true;
      break;
    }
    std::fill(s.SectorBuffer.begin() + present * geometry.sectorBytes,
              s.SectorBuffer.begin() + count * geometry.sectorBytes, std::uint8_t{0});
    sectorsLeftInFile -= present;
    Status result = Status::kOk;
    if (written) {
      DrawTransferCode(session, pos, count, SectorTestCode::kWriting);
      YieldToWindow(session);
      result = disk::SectorIo(session.io, disk::Op::kWrite, {pos.track, pos.head, 1}, count);
      if (watch.Seen()) {
        // Another disk is in the drive: nothing more of the image, and no FAT, goes onto it.
        changed = true;
        break;
      }
      if (protect.Seen()) {
        // The disk takes nothing: no side is recorded bad, no entry taken over, no FAT written.
        DrawRecordedTests(session, pos, count);
        writeProtected = true;
        break;
      }
      if (pos.track == 0) trackZeroWritten = true;
      if (result != Status::kOk) session.engine.SidesNotWritten.emplace_back(pos.track, pos.head);
    }
    // A side left out holds nothing in use in the image: its entries (free or bad) replace the
    // old disk's, so no chain of that disk is left in the FAT.
    if (takesOverFat) TakeOverEntries(session, imageFat, pos.track, pos.head, count);
    // A side left out was not written: it keeps "not tested".
    if (written) RecordTransferResult(session, {pos.track, pos.head, 1}, count, result);
    YieldToWindow(session);
    if (!AdvancePosition(session, pos)) s.OperationDone = true;
    s.CurrentSector = geometry.SectorNumberAt(pos.track, pos.head, pos.sector);
    if (sectorsLeftInFile == 0 && pos.track > 0 && !s.OperationDone) {
      // The image ends before the range: the walk is done.
      s.OperationDone = true;
      s.CurrentSector = s.EndSector;
    }
    ShowTimes(session);
  }
  // A walk that reached its end leaves a FAT and directories of exactly what the disk now
  // holds; a stopped one keeps this disk's entries for the sides it did not reach. A disk that
  // keeps a layout other than the image's, or has none, gets no FAT.
  if (takesOverFat && !changed && !writeProtected) {
    // The FAT written keeps this disk's entries where the load starts past track 0, and the
    // image's first copy where it writes track 0: neither goes over copies that disagree (the
    // image's own then reach the disk as the image holds them).
    bool fatAllowed = true;
    if (!startsAtTrackZero) {
      fatAllowed = FatCopiesAllowWrite(session);
    } else if (image.copiesDiffer) {
      ShowFatCopiesDiffer(session);
      fatAllowed = false;
    }
    if (fatAllowed && s.OperationDone && !readFailed) {
      FreeBeyondImage(s, imageSectors);
      if (startsAtTrackZero) CutChainsAtImageEnd(session, file, static_cast<int>(imageSectors));
    }
    const auto writingEnded = [&] { return watch.Seen() || protect.Seen(); };
    if (fatAllowed && !writingEnded() && !disk::WriteFatCopies(session.io, s, true) &&
        !writingEnded()) {
      fatFailed = true;
      ShowFatWriteError(session);
    }
    changed = watch.Seen();
    writeProtected = protect.Seen();
  }
  s.FatChanged = false;
  file.CloseImageFile();
  disk::CloseDevice(session.io);
  // A load that did not put the whole image onto the disk is not done, whatever stopped it.
  const Ending ending = readFailed || changed || writeProtected || fatFailed ||
                                !session.engine.SidesNotWritten.empty()
                            ? Ending::kFailed
                            : WalkEnding(s);
  const Outcome outcome = WalkOutcome(s, ending);
  // After a disk change the sides failed before it were another disk's: only the change is
  // told, and the disk reloaded after the load records none of them.
  if (changed) {
    session.engine.SidesNotWritten.clear();  // they were the other disk's
    ShowWarning(session, DiskChangedText(trackZeroWritten));
    return outcome;
  }
  // A write-protected disk refused the load: that alone is told (the sides a failing medium
  // refused before it stay recorded).
  if (writeProtected) {
    ShowWarning(session, kWriteProtectedText);
    return outcome;
  }
  if (readFailed) ShowWarning(session, kCannotReadFileText);
  if (!session.engine.SidesNotWritten.empty())
    ShowWarning(session, SidesNotWrittenText(session.engine.SidesNotWritten));
  return outcome;
}

}  // namespace sx::engine
