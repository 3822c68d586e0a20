#include "engine/format_end.h"

namespace sx::engine {

FormatFatEnd DecideFormatFatEnd(const FormatEndFacts& facts) {
  switch (facts.walk) {
    case FormatWalkEnd::kTrackFormatRefused:
      // Nothing was formatted: no FAT goes over the unformatted disk.
      return FormatFatEnd::kCannotFormatTracks;
    case FormatWalkEnd::kDiskChanged:
      // Another disk is in the drive: the user agreed to erase the one taken out, not this.
      return FormatFatEnd::kEndedByChange;
    case FormatWalkEnd::kWriteProtected:
      return FormatFatEnd::kEndedByProtect;
    case FormatWalkEnd::kWalked:
      break;
  }
  // Stopped between the two sides of track 0: the old root directory would point into the
  // clusters the new FAT calls free.
  const bool rootLeft = facts.emptyFatWritten && !facts.rootCleared;
  // The FAT is written whatever the marks, except over a map built from an unreadable FAT.
  // A range from track 0 stopped before its first side formatted nothing of the system area:
  // the FAT of the map would be written over the disk's own files.
  if (facts.fatUnreadable || (facts.coversTrackZero && !facts.emptyFatWritten))
    return rootLeft ? FormatFatEnd::kClearRootOnly : FormatFatEnd::kWriteNothing;
  if (facts.coversTrackZero)
    return rootLeft ? FormatFatEnd::kWriteNewFatAndRoot : FormatFatEnd::kWriteNewFat;
  // Without track 0 the disk's FAT is not formatted: after a disk change it is written only
  // when the disk in the drive still holds the FAT loaded at the start; over another disk it
  // would take that disk's files away.
  return facts.changeSinceFatLoad && facts.layoutLoaded ? FormatFatEnd::kWriteKeptFatIfSameDisk
                                                        : FormatFatEnd::kWriteKeptFat;
}

}  // namespace sx::engine
