#include "disk/directory_entry.h"

#include <algorithm>

namespace sx::disk {
namespace {

constexpr int kAttributesAt = 11;
constexpr int kCaseFlagsAt = 12;
constexpr int kLongChecksumAt = 13;
constexpr int kClusterAt = 26;
constexpr int kSizeAt = 28;
constexpr std::uint8_t kAttrVolumeLabel = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrLongName = 0x0F;  // read-only, hidden, system and volume label
constexpr std::uint8_t kLowerBase = 0x08;
constexpr std::uint8_t kLowerExtension = 0x10;
constexpr std::uint8_t kLastPartFlag = 0x40;
constexpr std::uint8_t kSequenceMask = 0x1F;
// Where the 13 UTF-16 units of a long-name part lie.
constexpr std::array<int, 13> kLongCharAt{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

char PrintableAscii(std::uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F && byte != '/' ? char(byte) : '?';
}

char ToLower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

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

// The 8-byte base (or 3-byte extension) without its trailing blanks.
std::string NamePart(DirEntry entry, int from, int length, bool lower) {
  int end = from + length;
  while (end > from && entry[end - 1] == ' ')
    --end;
  std::string part;
  for (int i = from; i < end; ++i) {
    const std::uint8_t byte = i == 0 && entry[0] == 0x05 ? 0xE5 : entry[i];
    const char c = PrintableAscii(byte);
    part += lower ? ToLower(c) : c;
  }
  return part;
}

std::string ShortName(DirEntry entry, bool applyCase) {
  const std::uint8_t flags = applyCase ? entry[kCaseFlagsAt] : 0;
  std::string name = NamePart(entry, 0, 8, flags & kLowerBase);
  const std::string extension = NamePart(entry, 8, 3, flags & kLowerExtension);
  if (!extension.empty()) name += "." + extension;
  return name;
}

}  // namespace

EntryKind KindOfEntry(DirEntry entry) {
  if (entry[0] == 0x00) return EntryKind::kEnd;
  if (entry[0] == 0xE5) return EntryKind::kDeleted;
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
  return std::uint32_t(entry[kSizeAt]) | std::uint32_t(entry[kSizeAt + 1]) << 8 |
         std::uint32_t(entry[kSizeAt + 2]) << 16 | std::uint32_t(entry[kSizeAt + 3]) << 24;
}

std::uint8_t ShortNameChecksum(DirEntry entry) {
  std::uint8_t sum = 0;
  for (int i = 0; i < 11; ++i)
    sum = std::uint8_t(((sum & 1) << 7) + (sum >> 1) + entry[i]);
  return sum;
}

void LongNameCollector::Reset() {
  parts_ = 0;
  nextSequence_ = 0;
}

void LongNameCollector::Add(DirEntry part) {
  const int sequence = part[0] & kSequenceMask;
  if (part[0] & kLastPartFlag) {
    Reset();
    if (sequence < 1 || sequence > kMaxParts) return;
    parts_ = sequence;
    checksum_ = part[kLongChecksumAt];
    std::fill(units_.begin(), units_.end(), char16_t{0xFFFF});
  } else if (parts_ == 0 || sequence != nextSequence_ || part[kLongChecksumAt] != checksum_) {
    Reset();
    return;
  }
  for (int i = 0; i < kCharsPerPart; ++i) {
    const int at = kLongCharAt[i];
    units_[(sequence - 1) * kCharsPerPart + i] = char16_t(part[at] | part[at + 1] << 8);
  }
  nextSequence_ = sequence - 1;
}

std::optional<std::string> LongNameCollector::Take(DirEntry shortEntry) {
  const bool complete = parts_ > 0 && nextSequence_ == 0;
  const bool matches = complete && checksum_ == ShortNameChecksum(shortEntry);
  const int units = parts_ * kCharsPerPart;
  Reset();
  if (!matches) return std::nullopt;
  std::string name;
  for (int i = 0; i < units && units_[i] != 0 && units_[i] != 0xFFFF; ++i) {
    const char16_t unit = units_[i];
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
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace sx::disk
