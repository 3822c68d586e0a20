#pragma once
// One 32-byte FAT directory entry: what kind it is, its short name as shown (with the case flags
// that Windows NT and mtools set) and as stored, its start cluster and size; and the assembly of
// a VFAT long name from the entries before its short entry, checked against the short name's
// checksum. Names come from a possibly damaged disk: control characters and '/' become '?', so
// a name can always be printed and used as one part of a path.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sx::disk {

constexpr int kDirEntryBytes = 32;
using DirEntry = std::span<const std::uint8_t, kDirEntryBytes>;
using MutableDirEntry = std::span<std::uint8_t, kDirEntryBytes>;

enum class EntryKind {
  kEnd,           // first byte 0: no entries follow in this directory
  kDeleted,       // first byte E5
  kLongNamePart,  // a VFAT long-name entry
  kVolumeLabel,
  kDotEntry,  // "." or ".."
  kFile,
  kDirectory,
};
EntryKind KindOfEntry(DirEntry entry);

// "NAME.EXT" in UTF-8 from code page 850, with the stored case, trailing blanks dropped (a first
// byte 05 stands for E5).
std::string StoredShortName(DirEntry entry);
// The same with the lower-case flags of byte 12 applied: what mdir and mcopy show.
std::string DisplayedShortName(DirEntry entry);

int FirstClusterOf(DirEntry entry);
std::uint32_t FileSizeOf(DirEntry entry);

// The entry's last modification as stored: DOS date and time words (two-second steps).
struct EntryStamp {
  std::uint16_t date = 0;  // bits 15-9 years from 1980, 8-5 month, 4-0 day
  std::uint16_t time = 0;  // bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
  bool operator==(const EntryStamp&) const = default;
};
EntryStamp ModifiedStampOf(DirEntry entry);
// "YYYY-MM-DD HH:MM:SS", the fields as stored (an invalid date is shown as it is, not guessed).
std::string StampText(EntryStamp stamp);

// The checksum of the 11-byte short name that every part of its long name carries.
std::uint8_t ShortNameChecksum(DirEntry entry);
// The short-name checksum a long-name part carries: the part belongs to the short entry whose
// name gives it.
std::uint8_t LongNameChecksumOf(DirEntry part);

// Marks the entry deleted as DOS does: first byte E5, everything else kept.
void MarkEntryDeleted(MutableDirEntry entry);
void SetFileSize(MutableDirEntry entry, std::uint32_t size);

// Collects long-name parts in the order they are stored (last part first) and gives the name to
// the short entry that follows them when the parts are complete, numbered without a gap and
// carry that entry's checksum. Anything out of order drops what was collected.
class LongNameCollector {
 public:
  void Add(DirEntry part);
  void Reset();
  // The long name for `shortEntry`, if the collected parts belong to it; collection restarts.
  std::optional<std::string> Take(DirEntry shortEntry);

 private:
  static constexpr int kMaxParts = 20;  // 255 characters
  static constexpr int kCharsPerPart = 13;
  std::array<char16_t, kMaxParts * kCharsPerPart> units_{};
  int parts_ = 0;         // parts in the name; 0 when nothing is being collected
  int nextSequence_ = 0;  // sequence number the next part must carry
  std::uint8_t checksum_ = 0;
};

}  // namespace sx::disk
