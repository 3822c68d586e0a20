/*
 * Decodes FAT directory entries into their kind, names, first cluster, size and time stamp, and
 * makes two small edits, the deleted mark and the size. Apart from LongNameCollector the functions
 * keep no state and work at fixed offsets in one entry. The collector takes long-name parts
 * through Add in disk order, then Take with the short entry that follows them, whose checksum has
 * to match. Short and long names both pass through AppendUtf8, which replaces characters that must
 * not appear in a path.
 */
#include "disk/directory_entry.h"

#include <algorithm>
#include <cstdio>

namespace sx::disk {
namespace {

constexpr int kAttributesAt = 11;
constexpr int kCaseFlagsAt = 12;
constexpr int kLongChecksumAt = 13;
constexpr int kModifiedTimeAt = 22;
constexpr int kModifiedDateAt = 24;
constexpr int kClusterAt = 26;
constexpr int kSizeAt = 28;
constexpr std::uint8_t kDeletedMark = 0xE5;
constexpr std::uint8_t kAttrVolumeLabel = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrLongName = 0x0F;  // read-only, hidden, system and volume label
constexpr std::uint8_t kLowerBase = 0x08;
constexpr std::uint8_t kLowerExtension = 0x10;
constexpr std::uint8_t kLastPartFlag = 0x40;
constexpr std::uint8_t kSequenceMask = 0x1F;
// Where the 13 UTF-16 units of a long-name part lie.
constexpr std::array<int, 13> kLongCharAt{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// Control characters and '/' become '?', so a name from the disk cannot add a path step or control
// a terminal. Larger values are split into 6-bit groups: U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x20 || c == 0x7F || c == '/') {
    out += '?';
  } else if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Short names are in the DOS code page; mtools reads them as code page 850 by default, and so
// does this. Bytes 80..FF as Unicode code points (a table, not iconv: the program is also
// linked statically, where iconv needs glibc's modules at run time).
constexpr char16_t kCodePage850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes below 0x80 are ASCII and need no table; 0x82 reads index 2, U+00E9.
char32_t FromCodePage850(std::uint8_t byte) {
  return byte < 0x80 ? char32_t(byte) : char32_t(kCodePage850High[byte - 0x80]);
}

// Changes ASCII letters only; an accented capital such as 0x90 keeps its case.
std::uint8_t ToLower(std::uint8_t c) {
  return c >= 'A' && c <= 'Z' ? std::uint8_t(c - 'A' + 'a') : c;
}

// The 8-byte base (or 3-byte extension) without its trailing blanks.
std::string NamePart(DirEntry entry, int from, int length, bool lower) {
  int end = from + length;
  // Only trailing blanks go, inner ones stay, and a field of blanks gives an empty string.
  while (end > from && entry[end - 1] == ' ')
    --end;
  std::string part;
  for (int i = from; i < end; ++i) {
    // A name that really begins with byte 0xE5 is stored with 0x05, because 0xE5 in that place
    // marks a deleted entry.
    const std::uint8_t byte = i == 0 && entry[0] == 0x05 ? 0xE5 : entry[i];
    AppendUtf8(part, FromCodePage850(lower ? ToLower(byte) : byte));
  }
  return part;
}

std::string ShortName(DirEntry entry, bool applyCase) {
  // Without applyCase both flags read as 0 and the name stays as stored. With both set, "README
  // TXT" becomes "readme.txt".
  const std::uint8_t flags = applyCase ? entry[kCaseFlagsAt] : 0;
  std::string name = NamePart(entry, 0, 8, flags & kLowerBase);
  const std::string extension = NamePart(entry, 8, 3, flags & kLowerExtension);
  if (!extension.empty()) name += "." + extension;
  return name;
}

}  // namespace

// The order of tests matters: the first byte can void the entry whatever its attributes say, and a
// long-name part also has the volume label bit, so it must be recognised before the label test.
EntryKind KindOfEntry(DirEntry entry) {
  if (entry[0] == 0x00) return EntryKind::kEnd;
  if (entry[0] == kDeletedMark) return EntryKind::kDeleted;
  const std::uint8_t attributes = entry[kAttributesAt];
  if ((attributes & 0x3F) == kAttrLongName) return EntryKind::kLongNamePart;
  if (attributes & kAttrVolumeLabel) return EntryKind::kVolumeLabel;
  if (entry[0] == '.') return EntryKind::kDotEntry;
  return attributes & kAttrDirectory ? EntryKind::kDirectory : EntryKind::kFile;
}

std::string StoredShortName(DirEntry entry) {
  return ShortName(entry, false);
}
std::string DisplayedShortName(DirEntry entry) {
  return ShortName(entry, true);
}

int FirstClusterOf(DirEntry entry) {
  return entry[kClusterAt] | entry[kClusterAt + 1] << 8;
}

std::uint32_t FileSizeOf(DirEntry entry) {
  // Each byte is widened before shifting, since a byte of 0x80 or more shifted by 24 does not fit
  // in an int.
  return std::uint32_t(entry[kSizeAt]) | std::uint32_t(entry[kSizeAt + 1]) << 8 |
         std::uint32_t(entry[kSizeAt + 2]) << 16 | std::uint32_t(entry[kSizeAt + 3]) << 24;
}

EntryStamp ModifiedStampOf(DirEntry entry) {
  auto word = [&](int at) { return std::uint16_t(entry[at] | entry[at + 1] << 8); };
  return {word(kModifiedDateAt), word(kModifiedTimeAt)};
}

// Fields are printed without a range check, so an all-zero stamp reads "1980-00-00 00:00:00".
// Seconds are stored halved; date 0x2821 with time 0x6000 gives "2000-01-01 12:00:00".
std::string StampText(EntryStamp stamp) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (stamp.date >> 9),
                stamp.date >> 5 & 0x0F, stamp.date & 0x1F, stamp.time >> 11, stamp.time >> 5 & 0x3F,
                (stamp.time & 0x1F) * 2);
  return text;
}

// Rotates the 8-bit sum right by one, then adds the next name byte, modulo 256. After 'A' the sum
// is 0x41; it rotates to 0xA0, and adding 'B' gives 0xE2.
std::uint8_t ShortNameChecksum(DirEntry entry) {
  std::uint8_t sum = 0;
  for (int i = 0; i < 11; ++i)
    sum = std::uint8_t(((sum & 1) << 7) + (sum >> 1) + entry[i]);
  return sum;
}

std::uint8_t LongNameChecksumOf(DirEntry part) {
  return part[kLongChecksumAt];
}

void MarkEntryDeleted(MutableDirEntry entry) {
  // Only the first byte changes, so the rest of the entry, cluster and size included, stays
  // readable.
  entry[0] = kDeletedMark;
}

void SetFileSize(MutableDirEntry entry, std::uint32_t size) {
  for (int i = 0; i < 4; ++i)
    entry[kSizeAt + i] = std::uint8_t(size >> (8 * i));
}

// parts_ at 0 means that no name is being collected; units_ may keep old text, which is then not
// read.
void LongNameCollector::Reset() {
  parts_ = 0;
  nextSequence_ = 0;
}

// Parts lie on disk last one first: the part flagged 0x40 starts a name and gives the number of
// parts, and the rest count down to 1. A 20-character name comes as 0x42, then 0x01.
void LongNameCollector::Add(DirEntry part) {
  const int sequence = part[0] & kSequenceMask;
  if (part[0] & kLastPartFlag) {
    Reset();
    // The sequence number becomes an index into units_, so it is limited before anything is
    // stored.
    if (sequence < 1 || sequence > kMaxParts) return;
    parts_ = sequence;
    checksum_ = part[kLongChecksumAt];
    std::fill(units_.begin(), units_.end(), char16_t{0xFFFF});
  } else if (parts_ == 0 || sequence != nextSequence_ || part[kLongChecksumAt] != checksum_) {
    // A gap, a repeat or a different checksum drops everything collected, so parts of two names
    // are never joined.
    Reset();
    return;
  }
  for (int i = 0; i < kCharsPerPart; ++i) {
    const int at = kLongCharAt[i];
    // Part 1 fills units 0-12 and part 2 starts at unit 13, whatever the order of arrival.
    units_[(sequence - 1) * kCharsPerPart + i] = char16_t(part[at] | part[at + 1] << 8);
  }
  // Reaches 0 once part 1 is stored, which is how Take knows that the name is complete.
  nextSequence_ = sequence - 1;
}

std::optional<std::string> LongNameCollector::Take(DirEntry shortEntry) {
  const bool complete = parts_ > 0 && nextSequence_ == 0;
  const bool matches = complete && checksum_ == ShortNameChecksum(shortEntry);
  const int units = parts_ * kCharsPerPart;
  // Everything that depends on parts_ is worked out before this line. Resetting ahead of the
  // returns means a name is used at most once, even when it does not match.
  Reset();
  if (!matches) return std::nullopt;
  std::string name;
  // A name that fills its last part exactly has no terminator, so the unit count also has to stop
  // the loop.
  for (int i = 0; i < units && units_[i] != 0 && units_[i] != 0xFFFF; ++i) {
    const char16_t unit = units_[i];
    // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // U+1F600. The bounds test keeps the look-ahead within this name.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units && units_[i + 1] >= 0xDC00 &&
        units_[i + 1] < 0xE000) {
      AppendUtf8(name, 0x10000 + (char32_t(unit - 0xD800) << 10) + (units_[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      AppendUtf8(name, 0xFFFD);  // a lone surrogate
    } else {
      AppendUtf8(name, unit);
    }
  }
  // "." and ".." would act as path steps, so they are refused just like a missing long name.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace sx::disk
