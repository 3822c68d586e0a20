#pragma once
// Helpers for whole-binary runs over the simulated drive: the device trace, the disks the runs
// start from, the checks made by dosfstools and mtools, and the client points the scripts click.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sx::testing::matrix {

constexpr int kSectors = 2880;
constexpr int kSectorBytes = 512;

// Trace functions, as the trace writes them.
constexpr int kFnReset = 0x00;
constexpr int kFnRead = 0x02;
constexpr int kFnWrite = 0x03;
constexpr int kFnVerify = 0x04;
constexpr int kFnFormat = 0x05;

// One line of a --trace file.
struct Request {
  std::uint64_t tick = 0;
  int function = 0;
  int count = 0;
  int track = 0;
  int head = 0;
  int sector = 0;
  int status = 0;
  // First and last sector number the request covers (a format covers its whole side).
  int First() const;
  int Last() const;
  bool Covers(int n) const { return count > 0 && First() <= n && n <= Last(); }
};

std::vector<Request> ParseTrace(const std::string& text);

constexpr int SectorNumber(int track, int head, int sector) {
  return track * 36 + head * 18 + sector;
}
// First sector of the side holding sector n.
constexpr int SideStart(int n) {
  return (n - 1) / 18 * 18 + 1;
}

using Image = std::string;  // a raw 1,474,560-byte disk image

Image DemoImage();
// The demo disk with an empty file system: boot sector kept, both FATs and the root directory
// emptied, the data area left as it was.
Image EmptiedImage(const Image& disk);
// The disk with its second FAT copy emptied (F0 FF FF, then zeros), as a tool that updates only
// the first copy leaves it.
Image StaleSecondCopy(const Image& disk);
// A saved image file of the program's format holding the whole disk.
std::string SavedImageOf(const Image& disk);
std::string SectorOf(const Image& disk, int n);
// Sectors 34..2880 whose cluster is in use (neither free nor bad) in the image's first FAT.
std::set<int> UsedSectors(const Image& disk);
// Sectors 34..2880 whose cluster is marked bad (0xFF0..0xFF7) in the image's first FAT.
std::set<int> BadMarkedSectors(const Image& disk);
// The two FAT copies of the image are byte for byte the same.
bool FatCopiesAgree(const Image& disk);

// Output of a shell command (stdout and stderr together).
std::string Capture(const std::string& command);
bool HaveFatTools();
// The findings of `fsck.fat -n` on an image file beyond its summary lines, with its exit status
// when not 0; empty when the volume is consistent.
std::string FsckFindings(const std::string& imagePath);
// `mdir -b` names of the root directory, e.g. "README.TXT".
std::set<std::string> RootFiles(const std::string& imagePath);

// Client points of the main window in FULL VIEW (bar top 284): panel coordinates + 284.
struct ClientPoint {
  int x;
  int y;
};
constexpr int kBarTop = 284;
constexpr ClientPoint Panel(int px, int py) {
  return {px, kBarTop + py};
}
constexpr ClientPoint kGo = {290, kBarTop + 16};
constexpr ClientPoint kTabScan = Panel(289, 36);
constexpr ClientPoint kTabFormat = Panel(289, 54);
constexpr ClientPoint kTabRecover = Panel(289, 72);
constexpr ClientPoint kTabEdit = Panel(289, 90);
constexpr ClientPoint kScanRead = Panel(182, 55);       // row 4
constexpr ClientPoint kScanWriteRead = Panel(179, 69);  // row 5
constexpr ClientPoint kScanVerify = Panel(192, 65);     // row 6
constexpr ClientPoint kScanMarkBad = Panel(230, 38);    // row 7
constexpr ClientPoint kFormatQuick = Panel(186, 64);    // row 2
constexpr ClientPoint kRecoverLoad = Panel(187, 65);    // row 2
constexpr ClientPoint kRecoverJump = Panel(230, 53);    // row 4
constexpr ClientPoint kRecoverFileName = Panel(232, 83);
constexpr ClientPoint kEditMarkBad = Panel(129, 43);      // row 1
constexpr ClientPoint kEditRead = Panel(129, 63);         // row 3
constexpr ClientPoint kEditFormatTrack = Panel(232, 38);  // row 6
constexpr ClientPoint kEditOverwrite = Panel(232, 53);    // row 7
constexpr ClientPoint kEditSetBad = Panel(232, 68);       // row 8
constexpr ClientPoint kEditSetGood = Panel(232, 83);      // row 9

std::string Click(ClientPoint p);
// Rests the pointer on GO until the button has opened, then clicks it.
std::string PressGo();

}  // namespace sx::testing::matrix
