#pragma once
// What a full format writes once its walk is over: the FAT (the empty one it laid down, or the
// disk's own entries with the marks of a range without track 0) and the root directory head 1
// of track 0 did not get, decided from what the walk did, before anything is written.

namespace sx::engine {

// How the full format's walk ended.
enum class FormatWalkEnd {
  kWalked,              // the range's end, or STOP
  kTrackFormatRefused,  // the drive refused the track format itself
  kDiskChanged,         // a request met a disk change (6)
  kWriteProtected,      // the drive refused a side as write-protected (3)
};

// What the end depends on, as it stands when the walk is over.
struct FormatEndFacts {
  FormatWalkEnd walk = FormatWalkEnd::kWalked;
  bool coversTrackZero = false;
  // Head 0 of track 0 was formatted (the map's FAT is the empty one), head 1 too (the root).
  bool emptyFatWritten = false;
  bool rootCleared = false;
  // The map's FAT was built from an unreadable FAT (EngineState::FatUnreadable).
  bool fatUnreadable = false;
  // A disk change came after the FAT was loaded (EngineState::ChangeSinceFatLoad) and a
  // layout was loaded before the walk began.
  bool changeSinceFatLoad = false;
  bool layoutLoaded = false;
};

// What the end of the full format does.
enum class FormatFatEnd {
  kCannotFormatTracks,      // nothing more written; "This drive can't format disk tracks."
  kEndedByChange,           // nothing more written, the map's marks forgotten
  kEndedByProtect,          // the same, for a write-protected disk
  kWriteNothing,            // no FAT: unreadable, or the system area of track 0 left as it was
  kClearRootOnly,           // no FAT, but the root directory head 1 did not get is cleared
  kWriteNewFat,             // the empty FAT (the root was cleared with head 1)
  kWriteNewFatAndRoot,      // the empty FAT, then the root directory head 1 did not get
  kWriteKeptFat,            // without track 0: the disk's own entries, where its copies agree
  kWriteKeptFatIfSameDisk,  // the same, only when the disk still holds the FAT loaded first
};

FormatFatEnd DecideFormatFatEnd(const FormatEndFacts& facts);

}  // namespace sx::engine
