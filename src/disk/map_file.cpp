/*
 * Turns sector states into ddrescue map text and back, and puts map files and images in place by
 * flush and rename. Parsing tallies bytes per sector first and decides the states only at the end,
 * so block boundaries may fall inside a sector. A file is read against one given geometry, or
 * against each known format's in turn until one fits. Replacing an image builds on the same map
 * write, in the fixed order map, image, map.
 */
#include "disk/map_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "disk/disk_format.h"

namespace sx::disk {

namespace {

// At least eight hex digits, more for offsets past 0xFFFFFFFF; the longest result, 0x and 16
// digits, fits the buffer.
std::string Hex(std::int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08" PRIX64, static_cast<std::uint64_t>(value));
  return text;
}

// A number as ddrescue writes it: decimal, or hex after 0x. Nothing else on the word.
std::optional<std::int64_t> ParseNumber(const std::string& word) {
  int base = 10;
  std::size_t at = 0;
  // A bare 0x is not taken as a prefix: it stays decimal and fails on the x.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    at = 2;
  }
  // At most fifteen digits, leading zeros included, keep the value below 16^15 = 2^60, so the loop
  // cannot overflow. No sign is accepted, so a result is never negative.
  if (at >= word.size() || word.size() - at > 15) return std::nullopt;
  std::int64_t value = 0;
  for (; at < word.size(); ++at) {
    const char c = word[at];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

// Returns nullopt itself, so a parser can set the message and leave in one return statement; error
// may be null.
std::nullopt_t Fail(std::string* error, int lineNumber, const std::string& why) {
  if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
  return std::nullopt;
}

// Per sector: how many of its bytes are '+', and whether any is a failed one.
struct SectorTally {
  int readBytes = 0;
  bool failed = false;
};

// Spreads one block over the sectors it touches. The caller must have checked that it lies inside
// the disk, since tally is indexed unchecked. With 512-byte sectors, a block at 256 of size 512
// ends at 768: index 0 gets bytes 256..511 and index 1 gets 512..767, 256 each.
void AddBlock(std::vector<SectorTally>& tally, int sectorBytes, std::int64_t pos, std::int64_t size,
              char status) {
  const std::int64_t end = pos + size;
  for (std::int64_t s = pos / sectorBytes; s * sectorBytes < end; ++s) {
    const std::int64_t from = std::max(pos, s * sectorBytes);
    const std::int64_t to = std::min(end, (s + 1) * sectorBytes);
    SectorTally& t = tally[static_cast<std::size_t>(s)];
    if (status == '+') t.readBytes += static_cast<int>(to - from);
    if (status == '-' || status == '*' || status == '/') t.failed = true;
  }
}

}  // namespace

SectorStates AllSectors(SectorState state, const Geometry& geometry) {
  return SectorStates(geometry, state);
}

MapCounts CountStates(const SectorStates& states) {
  MapCounts counts;
  for (SectorState s : states) {
    if (s == SectorState::kRead) ++counts.read;
    if (s == SectorState::kUnreadable) ++counts.unreadable;
    if (s == SectorState::kNotRead) ++counts.notRead;
  }
  return counts;
}

std::string FormatMapFile(const SectorStates& states, std::int64_t currentPos,
                          MapProgress progress) {
  const Geometry& geometry = states.DiskGeometry();
  std::string text =
      "# Mapfile. Created by Sectorix\n# Disk: " + std::to_string(geometry.Sectors()) +
      " sectors of " + std::to_string(geometry.sectorBytes) +
      " bytes; + read, - unreadable, ? not read\n"
      "# current_pos  current_status  current_pass\n";
  text += Hex(currentPos) + "     " + static_cast<char>(progress) + "               1\n";
  text += "#      pos        size  status\n";
  // Each pass writes one run of equal states and next stops one past it, so the blocks adjoin, as
  // ParseMapFile demands. Sectors 1..3 read on a disk of 512-byte sectors give next = 4 and a size
  // of 3 x 512 = 0x600.
  for (int first = 1; first <= geometry.Sectors();) {
    int next = first + 1;
    while (next <= geometry.Sectors() && states[next] == states[first])
      ++next;
    text += Hex(geometry.OffsetOfSector(first)) + "  " +
            Hex(std::int64_t{next - first} * geometry.sectorBytes) + "  " +
            static_cast<char>(states[first]) + "\n";
    first = next;
  }
  return text;
}

std::optional<SectorStates> ParseMapFile(std::string_view text, std::string* error,
                                         std::int64_t* currentPos, const Geometry& geometry) {
  std::istringstream in{std::string(text)};
  std::vector<SectorTally> tally(static_cast<std::size_t>(geometry.Sectors()));
  bool statusSeen = false;
  std::int64_t expectedPos = 0;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (!statusSeen) {
      // current_pos current_status [current_pass]
      if (words.size() < 2 || words.size() > 3 || !ParseNumber(words[0]) || words[1].size() != 1 ||
          std::string_view("?*/-FG+").find(words[1][0]) == std::string::npos ||
          (words.size() == 3 && !ParseNumber(words[2])))
        return Fail(error, lineNumber, "not a mapfile status line");
      // Stored before the blocks are checked, so a caller may find it set even when the parse then
      // fails.
      if (currentPos) *currentPos = *ParseNumber(words[0]);
      statusSeen = true;
      continue;
    }
    if (words.size() != 3) return Fail(error, lineNumber, "not a block line");
    const auto pos = ParseNumber(words[0]);
    const auto size = ParseNumber(words[1]);
    if (!pos || !size) return Fail(error, lineNumber, "bad number");
    if (words[2].size() != 1 || std::string_view("?*/-+").find(words[2][0]) == std::string::npos)
      return Fail(error, lineNumber, "unknown block status");
    // Counting from 0, this makes the blocks adjoin, so no byte is tallied twice and readBytes
    // cannot exceed the sector size.
    if (*pos != expectedPos) return Fail(error, lineNumber, "block does not follow the one before");
    // Compared by subtraction, so that no unchecked sum can overflow; pos is at most
    // geometry.Bytes() here, because the block before passed this same test.
    if (*size <= 0 || *size > geometry.Bytes() - *pos)
      return Fail(error, lineNumber, "block size outside the disk");
    AddBlock(tally, geometry.sectorBytes, *pos, *size, words[2][0]);
    expectedPos = *pos + *size;
  }
  if (!statusSeen) return Fail(error, lineNumber, "no mapfile status line");
  SectorStates states(geometry, SectorState::kNotRead);
  for (int n = 1; n <= geometry.Sectors(); ++n) {
    const SectorTally& t = tally[static_cast<std::size_t>(n - 1)];
    // A sector half '+' and half '-' is unreadable, half '+' and half '?' not read; one that no
    // block reached has an empty tally and is not read either.
    states[n] = t.readBytes == geometry.sectorBytes ? SectorState::kRead
                : t.failed                          ? SectorState::kUnreadable
                                                    : SectorState::kNotRead;
  }
  return states;
}

// The result takes a's geometry; sectors of a beyond b's last one stay not read.
SectorStates MergeMapStates(const SectorStates& a, const SectorStates& b) {
  SectorStates merged(a.DiskGeometry(), SectorState::kNotRead);
  for (int n = 1; n <= a.Sectors() && n <= b.Sectors(); ++n) {
    if (a[n] == SectorState::kRead || b[n] == SectorState::kRead)
      merged[n] = SectorState::kRead;
    else if (a[n] == SectorState::kUnreadable || b[n] == SectorState::kUnreadable)
      merged[n] = SectorState::kUnreadable;
  }
  return merged;
}

std::string MapFilePath(const std::string& imagePath) {
  return imagePath + ".map";
}

// The first format that does not reject the file wins, so the order of Formats() decides between
// disks that would both fit. A missing file ends the search at once; when every format rejects it,
// the error is that of the last one tried.
MapFileContents ReadMapFileOfAnyDisk(const std::string& path) {
  MapFileContents contents;
  for (const FormatFacts& facts : Formats()) {
    contents = ReadMapFile(path, facts.geometry);
    if (contents.result != MapRead::kInvalid) break;
  }
  return contents;
}

bool SyncDirectoryOf(const std::string& path) {
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent path, which open would refuse.
  if (dir.empty()) dir = ".";
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

bool WriteMapFileText(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  // A short write or an interrupting signal goes on from done; anything else leaves done short,
  // which the check below turns into a failure.
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete text.
  const bool written = done == text.size() && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  // A failure here gives false although the new text already stands at path.
  return SyncDirectoryOf(path);
}

bool RemoveMapFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  return SyncDirectoryOf(path);
}

Replacement ReplaceImage(const std::string& work, const std::string& target,
                         const std::string& mapText, const std::string& targetMap) {
  const std::string map = targetMap.empty() ? MapFilePath(target) : targetMap;
  const std::string claimsNothing =
      FormatMapFile(AllSectors(SectorState::kNotRead), 0, MapProgress::kStopped);
  if (!WriteMapFileText(map, claimsNothing)) return Replacement::kWorkKept;
  if (rename(work.c_str(), target.c_str()) != 0) return Replacement::kWorkKept;
  // The image is already replaced, so a failure can no longer be kWorkKept. If the directory flush
  // fails, mapText is not written at all.
  if (!SyncDirectoryOf(target) || !WriteMapFileText(map, mapText))
    return Replacement::kMapClaimsNothing;
  RemoveMapFile(MapFilePath(work));
  return Replacement::kDone;
}

MapFileContents ReadMapFile(const std::string& path, const Geometry& geometry) {
  MapFileContents contents;
  // Set before any return, so a missing or invalid file still yields states of the requested
  // geometry.
  contents.states = AllSectors(SectorState::kNotRead, geometry);
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling symbolic link is invalid rather
  // than missing.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return contents;
  std::ifstream in(path, std::ios::binary);
  // A map file of the whole disk is a few kilobytes; anything far larger is not one.
  constexpr std::uintmax_t kLargestMapFile = 1 << 20;
  // When file_size fails it returns the largest uintmax_t, so that case is refused as too large.
  if (!std::filesystem::is_regular_file(path, ec) || !in ||
      std::filesystem::file_size(path, ec) > kLargestMapFile) {
    contents.result = MapRead::kInvalid;
    contents.error = "cannot be read";
    return contents;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    contents.result = MapRead::kInvalid;
    contents.error = "cannot be read";
    return contents;
  }
  const auto states = ParseMapFile(text.str(), &contents.error, &contents.currentPos, geometry);
  if (!states) {
    contents.result = MapRead::kInvalid;
    return contents;
  }
  contents.result = MapRead::kRead;
  contents.states = *states;
  return contents;
}

}  // namespace sx::disk
