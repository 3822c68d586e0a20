/*
 * Builds disk images in memory, reads their first FAT, parses device traces and runs fsck.fat and
 * mdir through the shell to judge an image file. Sector numbers count from 1, and the private
 * helpers turn them into the byte offsets and cluster numbers the image functions share. Those
 * functions leave the disk they are given unchanged and return a new string or set. The last two
 * write pointer lines for a script.
 */
#include "support/matrix_support.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "disk/demo_disk.h"

namespace sx::testing::matrix {

namespace {

constexpr int kFatStart = 2;  // first sector of the first FAT
constexpr int kFatSectors = 9;
constexpr int kRootStart = 20;
constexpr int kRootSectors = 14;
constexpr int kFirstDataSector = 34;

// Sector 1 is byte 0 and sector 34 starts at 33 * 512 = 16896. There is no range check, so n must
// be at least 1.
std::size_t Offset(int n) {
  return static_cast<std::size_t>(n - 1) * kSectorBytes;
}

// The FAT12 entry of cluster c in the first FAT.
int FatEntry(const Image& disk, int cluster) {
  // Two 12-bit entries share three bytes: cluster 2 starts 3 bytes into the FAT, cluster 3 starts
  // 4 bytes in and takes the upper half of that byte.
  const std::size_t base = Offset(kFatStart) + static_cast<std::size_t>(cluster) * 3 / 2;
  // Through unsigned char, because a signed char of 0xFF would become -1 and spoil the combined
  // value.
  const int lo = static_cast<unsigned char>(disk[base]);
  const int hi = static_cast<unsigned char>(disk[base + 1]);
  return cluster % 2 == 0 ? (lo | (hi & 0x0F) << 8) : (lo >> 4 | hi << 4);
}

// Data clusters are numbered from 2, one sector each: sector 34 is cluster 2, sector 2880 is
// cluster 2848.
int ClusterOf(int n) {
  return n - kFirstDataSector + 2;
}

}  // namespace

int Request::First() const {
  return SectorNumber(track, head, function == kFnFormat ? 1 : sector);
}

int Request::Last() const {
  // A format of track 1, head 0 covers 37 to 54, whatever its sector field says.
  return function == kFnFormat ? First() + 17 : First() + count - 1;
}

std::vector<Request> ParseTrace(const std::string& text) {
  std::vector<Request> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Request r;
    std::string fn, status;
    // Lines without these seven fields are skipped. Function and status are taken as text because
    // they are hexadecimal.
    if (fields >> r.tick >> fn >> r.count >> r.track >> r.head >> r.sector >> status) {
      r.function = std::stoi(fn, nullptr, 16);
      r.status = std::stoi(status, nullptr, 16);
      // Covers() needs a count above 0, and 18 agrees with the range Last() gives.
      if (r.function == kFnFormat) r.count = 18;
      out.push_back(r);
    }
  }
  return out;
}

Image DemoImage() {
  std::vector<std::uint8_t> bytes = demo::BuildDemoDisk();
  return Image(bytes.begin(), bytes.end());
}

Image EmptiedImage(const Image& disk) {
  Image out = disk;
  for (int copy = 0; copy < 2; ++copy) {
    const std::size_t fat = Offset(kFatStart + copy * kFatSectors);
    out.replace(fat, kFatSectors * kSectorBytes, kFatSectors * kSectorBytes, '\0');
    // The first two entries are reserved and hold the media byte F0 and set bits; clusters from 2
    // on read as free.
    out[fat] = static_cast<char>(0xF0);
    out[fat + 1] = static_cast<char>(0xFF);
    out[fat + 2] = static_cast<char>(0xFF);
  }
  out.replace(Offset(kRootStart), kRootSectors * kSectorBytes, kRootSectors * kSectorBytes, '\0');
  return out;
}

Image StaleSecondCopy(const Image& disk) {
  Image out = disk;
  const std::size_t fat = Offset(kFatStart + kFatSectors);
  out.replace(fat, kFatSectors * kSectorBytes, kFatSectors * kSectorBytes, '\0');
  out[fat] = static_cast<char>(0xF0);
  out[fat + 1] = static_cast<char>(0xFF);
  out[fat + 2] = static_cast<char>(0xFF);
  return out;
}

std::string SavedImageOf(const Image& disk) {
  std::string header = "SCTRX-Saved Disk Image";
  // The 22 characters are padded to 30, so with the 0x1A byte the disk begins at byte 31.
  header.resize(30, ' ');
  header += '\x1a';
  return header + disk;
}

std::string SectorOf(const Image& disk, int n) {
  return disk.substr(Offset(n), kSectorBytes);
}

std::set<int> UsedSectors(const Image& disk) {
  std::set<int> used;
  for (int n = kFirstDataSector; n <= kSectors; ++n) {
    const int e = FatEntry(disk, ClusterOf(n));
    // End-of-chain values 0xFF8 to 0xFFF count as used, so a one-cluster file is found too.
    if (e != 0 && !(e >= 0xFF0 && e <= 0xFF7)) used.insert(n);
  }
  return used;
}

std::set<int> BadMarkedSectors(const Image& disk) {
  std::set<int> bad;
  for (int n = kFirstDataSector; n <= kSectors; ++n) {
    const int e = FatEntry(disk, ClusterOf(n));
    if (e >= 0xFF0 && e <= 0xFF7) bad.insert(n);
  }
  return bad;
}

bool FatCopiesAgree(const Image& disk) {
  const std::size_t bytes = kFatSectors * kSectorBytes;
  return disk.compare(Offset(kFatStart), bytes, disk, Offset(kFatStart + kFatSectors), bytes) == 0;
}

std::string Capture(const std::string& command) {
  std::string out;
  // A failed popen gives an empty string, just like a silent command. The exit status is dropped
  // here, which is why FsckFindings echoes it into the output.
  if (std::FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
      out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool HaveFatTools() {
  return std::system("command -v fsck.fat >/dev/null && command -v mdir >/dev/null") == 0;
}

std::string FsckFindings(const std::string& imagePath) {
  std::istringstream in(Capture("fsck.fat -n '" + imagePath + "'; echo \"fsck.fat exit $?\""));
  std::string findings;
  for (std::string line; std::getline(in, line);) {
    const bool summary = line.rfind("fsck.fat ", 0) == 0 ||
                         line.find(" files, ") != std::string::npos ||
                         line == "Leaving filesystem unchanged." || line.empty();
    // The exit line also begins with "fsck.fat " and so counts as summary; this brings back
    // "fsck.fat exit 1" but not "fsck.fat exit 0".
    if (!summary || (line.rfind("fsck.fat exit ", 0) == 0 && line != "fsck.fat exit 0"))
      findings += line + "\n";
  }
  return findings;
}

std::set<std::string> RootFiles(const std::string& imagePath) {
  std::istringstream in(Capture("MTOOLS_SKIP_CHECK=1 mdir -b -i '" + imagePath + "' ::/"));
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);) {
    const std::size_t slash = line.rfind('/');
    // "::/README.TXT" gives README.TXT; a directory's line ends in a slash, leaves no name after
    // it and is dropped.
    if (line.rfind("::/", 0) == 0 && slash != std::string::npos && slash + 1 < line.size())
      names.insert(line.substr(slash + 1));
  }
  return names;
}

std::string Click(ClientPoint p) {
  // The pointer arrives first, so the tracker lets go of what it followed before the press.
  const std::string at = std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
  return "move " + at + "wait 60\nclick " + at;
}

std::string PressGo() {
  const std::string at = std::to_string(kGo.x) + " " + std::to_string(kGo.y) + "\n";
  return "move " + at + "wait 700\nclick " + at;
}

}  // namespace sx::testing::matrix
