// Every operation against every kind of drive fault, run as headless sessions of the real
// binary over a simulated drive. Each row names what the fault must do to the operation
// (dialogs, failing statuses, test states, the disk afterwards); after every row the same
// invariants are checked on the trace, the dump and the disk image.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "disk/map_file.h"
#include "support/binary_runner.h"
#include "support/disk_check_requests.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

enum class Op {
  kScanRead,
  kScanWriteRead,
  kScanVerify,
  kScanMark,
  kFormatFull,
  kFormatQuick,
  kSave,
  kLoad,
  kEditTick,
  kEditMark,
  kEditFormat,
  kEditOverwrite,
  kEditSetBad,
  kEditSetGood,
  kLoadOverData,      // a one-track image of an empty disk loaded over the demo disk's files
  kEditFormatSystem,  // EDIT's FORMAT TRACK on track 0, head 0
  kLoadShort,         // the demo disk's image cut inside DISKLOG.TXT, loaded onto an emptied disk
};

bool Loads(Op op) {
  return op == Op::kLoad || op == Op::kLoadOverData || op == Op::kLoadShort;
}

bool Edits(Op op) {
  return (op >= Op::kEditTick && op <= Op::kEditSetGood) || op == Op::kEditFormatSystem;
}

// kStaleCopy: the bad sectors of kBad on the disk with its second FAT copy emptied (the copies
// differ); kFatSector: sector 6 (the first copy's fifth) unreadable, its twin readable.
enum class Fault {
  kNone,
  kBad,
  kWeak,
  kProtect,
  kNoDisk,
  kChange,
  kUnformatted,
  kStaleCopy,
  kFatSector
};

const char* Name(Op op) {
  static const char* const kNames[] = {
      "scan-read",    "scan-write-read", "scan-verify",    "scan-mark",
      "format-full",  "format-quick",    "save",           "load",
      "edit-tick",    "edit-mark",       "edit-format",    "edit-overwrite",
      "edit-set-bad", "edit-set-good",   "load-over-data", "edit-format-system",
      "load-short"};
  return kNames[static_cast<int>(op)];
}

const char* Name(Fault f) {
  static const char* const kNames[] = {"none",        "bad",        "weak",
                                       "protect",     "no disk",    "change",
                                       "unformatted", "stale copy", "fat sector"};
  return kNames[static_cast<int>(f)];
}

// Where the faults lie on the demo disk: a used sector of DISKLOG.TXT, a free one, the weak
// sector in DISKLOG.TXT too, and the free side under the EDIT cursor (track 79, head 0).
constexpr int kBadUsed = 45;
constexpr int kBadFree = 1500;
constexpr int kWeakUsed = 35;
constexpr int kEditSide = disk::kGeometry1440.SectorNumberAt(79, 0, 1);  // 2845..2862
constexpr int kEditFault = 2850;
constexpr int kUnformattedFree = disk::kGeometry1440.SectorNumberAt(10, 1, 1);
// The short image's end: DISKLOG.TXT (sectors 35..49) is cut, FLOPPY.BMP (50..68) lies beyond.
constexpr int kShortImageEnd = 45;

std::string Plan(Fault f, int changeAfter) {
  switch (f) {
    case Fault::kNone:
      return "";
    case Fault::kBad:
    case Fault::kStaleCopy:
      return "bad 45\nbad 1500\nbad 2850\n";
    case Fault::kFatSector:
      return "bad 6\n";
    case Fault::kWeak:
      return "weak 35 3\nweak 2850 3\n";
    case Fault::kProtect:
      return "protect\n";
    case Fault::kNoDisk:
      return "nodisk\n";
    case Fault::kChange:
      return "change after " + std::to_string(changeAfter) + "\n";
    case Fault::kUnformatted:
      return "unformatted 10 1\nunformatted 79 0\n";
  }
  return "";
}

std::string Script(Op op) {
  std::string s;
  switch (op) {
    case Op::kScanRead:
      return PressGo() + "waitidle\n";
    case Op::kScanWriteRead:
      return Click(kScanWriteRead) + PressGo() + "waitidle\n";
    case Op::kScanVerify:
      return Click(kScanVerify) + Click(kScanRead) + PressGo() + "waitidle\n";
    case Op::kScanMark:
      return Click(kScanMarkBad) + PressGo() + "waitidle\n";
    case Op::kFormatFull:
      return Click(kTabFormat) + PressGo() + "waitidle\n";
    case Op::kFormatQuick:
      return Click(kTabFormat) + Click(kFormatQuick) + PressGo() + "waitidle\n";
    case Op::kSave:
      return Click(kTabRecover) + PressGo() + "waitidle\n";
    case Op::kLoad:
    case Op::kLoadOverData:
    case Op::kLoadShort:
      return Click(kTabRecover) + Click(kRecoverLoad) + PressGo() + "waitidle\n";
    default:
      break;
  }
  // EDIT: the cursor goes from track 0 to track 79 (free on the demo disk). The action is
  // pressed while the reads are switched off, so that no tick's read falls between it and the
  // checks (a press during a read would be held and carried out when the read ends). GO stops the
  // run; the wait after it lets the stop finish before the script ends.
  s = Click(kTabEdit) + (op == Op::kEditMark ? Click(kEditMarkBad) : "") + PressGo() +
      "move 150 200\nwait 1000\n";
  if (op != Op::kEditFormatSystem) s += "key Left\nwait 300\n";
  if (op != Op::kEditTick && op != Op::kEditMark) {
    s += Click(kEditRead) + "wait 1000\n";
    if (op == Op::kEditFormat || op == Op::kEditFormatSystem) s += Click(kEditFormatTrack);
    if (op == Op::kEditOverwrite) s += Click(kEditOverwrite);
    if (op == Op::kEditSetBad || op == Op::kEditSetGood) s += Click(kEditSetBad);
    if (op == Op::kEditSetGood) s += "wait 500\n" + Click(kEditSetGood);
    s += "wait 500\n" + Click(kEditRead);
  }
  return s + "wait 1000\n" + Click(kGo) + "wait 1000\n";
}

// What the disk must look like afterwards.
enum class Outcome {
  kUnchanged,                // the image file is byte for byte the original
  kSameData,                 // used and system sectors hold what they held; free ones may differ
  kEmptyVolume,              // an empty, consistent FAT12 volume with no file
  kLoaded,                   // the saved disk's files and their data are on the disk
  kEditFilled,               // the EDIT side holds the filler byte, everything else as it was
  kEditMarked,               // the EDIT side is marked bad in the FAT, everything else as it was
  kFreeOfFailedSidesMarked,  // the free sectors of the sides found bad are marked bad
  kLoadedShort,      // the short image's files as far as it holds them, nothing beyond its end
  kStoppedAtChange,  // only what the writes before a disk change made of it (its FAT
                     // copies may disagree)
};

struct Row {
  Op op;
  Fault fault;
  std::vector<std::string> messages;  // texts the dialogs show, in order (substrings)
  std::set<int> statuses;             // distinct failing statuses of device requests
  std::vector<int> badSides;          // first sectors of the sides that end with test state 3
                                      // (-1: the side the disk change hit; -2: every side)
  bool othersGood;                    // every other sector of the range ends good (else 1)
  Outcome outcome;
  // Fault::kChange: the request from the start that answers 06; an operation's own requests
  // come after the disk check's (kDiskCheckRequests) where it has one.
  int changeAfter = 30;
};

constexpr const char* kReadError = "Error Reading Disk";
constexpr const char* kFatWrite = "Can't write disk File Allocation Table";
constexpr const char* kWriteProtected = "The disk is write-protected.";
constexpr const char* kFatArea = "Errors found in FAT area.";
constexpr const char* kFatUnread = "Can't read disk File Allocation Table.";
constexpr const char* kSaveDiskChanged =
    "The disk was changed during the save.\\r\\nWhat was read is in SCTRX.SAV.partial";
constexpr const char* kShortImage =
    "The saved image holds only 36 sectors.\\r\\nThe rest of the disk will be empty.";
constexpr const char* kShortDemoImage =
    "The saved image holds only 45 sectors.\\r\\nThe rest of the disk will be empty.";
constexpr const char* kMarksNotKept = "Bad marks will not be kept.";
constexpr const char* kDataOnDisk = "Loading image with data on floppy disk.";
constexpr const char* kDiskChanged =
    "The disk in the drive was changed.\\r\\nSector marks will not be saved on this disk.";
constexpr const char* kCopiesDiffer =
    "The disk's FAT copies differ.\\r\\nBad marks will not be written.";
// A load that met the change after writing track 0 says what that left of the disk taken out.
constexpr const char* kDiskChangedNotUsable =
    "The disk in the drive was changed.\\r\\nSector marks will not be saved on this "
    "disk.\\r\\nThe disk's file system is not usable.\"";

// The answer a user gives each dialog here: abort the failed disk check, try the other FAT
// copy, acknowledge the warnings.
std::string AnswerFor(const std::string& message) {
  if (message == kReadError) return "Abort";
  if (message == kFatArea) return "Yes";
  return "OK";
}

const Row kRows[] = {
    // SCAN, read (the default options: read, jump bad sides).
    {Op::kScanRead, Fault::kNone, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kScanRead,
     Fault::kBad,
     {},
     {0x10},
     {SideStart(kBadUsed), SideStart(kBadFree), kEditSide},
     true,
     Outcome::kUnchanged},
    {Op::kScanRead,
     Fault::kWeak,
     {},
     {0x10},
     {SideStart(kWeakUsed), kEditSide},
     true,
     Outcome::kUnchanged},
    {Op::kScanRead, Fault::kProtect, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kScanRead, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kScanRead, Fault::kChange, {}, {0x06}, {-1}, true, Outcome::kUnchanged},
    {Op::kScanRead,
     Fault::kUnformatted,
     {},
     {0x04},
     {kUnformattedFree, kEditSide},
     true,
     Outcome::kUnchanged},
    // SCAN, write and read.
    {Op::kScanWriteRead, Fault::kNone, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kScanWriteRead,
     Fault::kBad,
     {},
     {0x10},
     {SideStart(kBadUsed), SideStart(kBadFree), kEditSide},
     true,
     Outcome::kSameData},
    {Op::kScanWriteRead,
     Fault::kWeak,
     {},
     {0x10},
     {SideStart(kWeakUsed), kEditSide},
     true,
     Outcome::kSameData},
    // The first refused write ends the scan: nothing is recorded bad, nothing more is tried.
    {Op::kScanWriteRead,
     Fault::kProtect,
     {kWriteProtected},
     {0x03},
     {},
     false,
     Outcome::kUnchanged},
    {Op::kScanWriteRead, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kScanWriteRead,
     Fault::kChange,
     {},
     {0x06},
     {-1},
     true,
     Outcome::kUnchanged,
     kDiskCheckRequests + 27},
    {Op::kScanWriteRead,
     Fault::kUnformatted,
     {},
     {0x04},
     {kUnformattedFree, kEditSide},
     true,
     Outcome::kUnchanged},
    // SCAN, verify alone.
    {Op::kScanVerify, Fault::kNone, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kScanVerify,
     Fault::kBad,
     {},
     {0x10},
     {SideStart(kBadUsed), SideStart(kBadFree), kEditSide},
     true,
     Outcome::kUnchanged},
    {Op::kScanVerify,
     Fault::kWeak,
     {},
     {0x10},
     {SideStart(kWeakUsed), kEditSide},
     true,
     Outcome::kUnchanged},
    {Op::kScanVerify, Fault::kProtect, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kScanVerify, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kScanVerify, Fault::kChange, {}, {0x06}, {-1}, true, Outcome::kUnchanged},
    {Op::kScanVerify,
     Fault::kUnformatted,
     {},
     {0x04},
     {kUnformattedFree, kEditSide},
     true,
     Outcome::kUnchanged},
    // SCAN, read, marking the free sectors of failed transfers bad: the FAT reaches the disk
    // at the end of the scan.
    {Op::kScanMark, Fault::kNone, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kScanMark,
     Fault::kBad,
     {},
     {0x10},
     {SideStart(kBadUsed), SideStart(kBadFree), kEditSide},
     true,
     Outcome::kFreeOfFailedSidesMarked},
    {Op::kScanMark,
     Fault::kWeak,
     {},
     {0x10},
     {SideStart(kWeakUsed), kEditSide},
     true,
     Outcome::kFreeOfFailedSidesMarked},
    {Op::kScanMark, Fault::kProtect, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kScanMark, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    // A disk change fails a transfer but says nothing about its sectors: no marks.
    {Op::kScanMark, Fault::kChange, {}, {0x06}, {-1}, true, Outcome::kUnchanged},
    {Op::kScanMark,
     Fault::kUnformatted,
     {},
     {0x04},
     {kUnformattedFree, kEditSide},
     true,
     Outcome::kFreeOfFailedSidesMarked},
    // FAT copies that differ are never written over: the marks stay in the map.
    {Op::kScanMark,
     Fault::kStaleCopy,
     {kCopiesDiffer},
     {0x10},
     {SideStart(kBadUsed), SideStart(kBadFree), kEditSide},
     true,
     Outcome::kUnchanged},
    // FORMAT, full.
    {Op::kFormatFull, Fault::kNone, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kFormatFull, Fault::kBad, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kFormatFull, Fault::kWeak, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kFormatFull, Fault::kProtect, {kWriteProtected}, {0x03}, {}, false, Outcome::kUnchanged},
    {Op::kFormatFull,
     Fault::kNoDisk,
     {kReadError, kFatArea, kFatUnread},
     {0x80},
     {},
     false,
     Outcome::kUnchanged},
    // A disk change ends the format at once; track 0 was formatted before it.
    {Op::kFormatFull, Fault::kChange, {kDiskChanged}, {0x06}, {}, false, Outcome::kEmptyVolume},
    {Op::kFormatFull, Fault::kUnformatted, {}, {}, {}, false, Outcome::kEmptyVolume},
    // The marks of copies that differ are not kept: the new file system has none.
    {Op::kFormatFull, Fault::kStaleCopy, {kCopiesDiffer}, {}, {}, false, Outcome::kEmptyVolume},
    // FORMAT, quick.
    {Op::kFormatQuick, Fault::kNone, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kFormatQuick, Fault::kBad, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kFormatQuick, Fault::kWeak, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kFormatQuick, Fault::kProtect, {kWriteProtected}, {0x03}, {}, false, Outcome::kUnchanged},
    // The FAT whose marks the quick format would keep cannot be read either.
    {Op::kFormatQuick,
     Fault::kNoDisk,
     {kFatArea, kMarksNotKept, kFatWrite, kFatArea, kFatUnread},
     {0x80},
     {},
     false,
     Outcome::kUnchanged},
    // A disk change met by the read of the boot sector before the format is read past; one at
    // the first FAT copy's write, or at the second's (after the disk check, the boot sector and
    // both FAT copies read for the marks kept, and the boot sector's write), ends the format: the
    // disk in the drive may be another one. The disk taken out keeps what the writes before
    // the change made of it.
    {Op::kFormatQuick, Fault::kChange, {}, {0x06}, {}, false, Outcome::kEmptyVolume, 2},
    {Op::kFormatQuick,
     Fault::kChange,
     {kDiskChanged},
     {0x06},
     {},
     false,
     Outcome::kStoppedAtChange,
     7},
    {Op::kFormatQuick,
     Fault::kChange,
     {kDiskChanged},
     {0x06},
     {},
     false,
     Outcome::kStoppedAtChange,
     8},
    {Op::kFormatQuick, Fault::kUnformatted, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kFormatQuick, Fault::kStaleCopy, {kCopiesDiffer}, {}, {}, false, Outcome::kEmptyVolume},
    // RECOVER, save.
    {Op::kSave, Fault::kNone, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kSave, Fault::kBad, {}, {0x10}, {kBadUsed}, true, Outcome::kUnchanged},
    {Op::kSave, Fault::kWeak, {}, {0x10}, {}, true, Outcome::kUnchanged},
    {Op::kSave, Fault::kProtect, {}, {}, {}, true, Outcome::kUnchanged},
    {Op::kSave, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    // A disk change stops the save at once; what was read stays in SCTRX.SAV.partial.
    {Op::kSave,
     Fault::kChange,
     {kSaveDiskChanged},
     {0x06},
     {},
     false,
     Outcome::kUnchanged,
     kDiskCheckRequests + 2},
    {Op::kSave, Fault::kUnformatted, {}, {}, {}, true, Outcome::kUnchanged},
    // A stale second copy skips no file data; an unreadable FAT sector whose twin stands in is
    // not read all the same (its map file says so).
    {Op::kSave, Fault::kStaleCopy, {}, {0x10}, {kBadUsed}, true, Outcome::kUnchanged},
    {Op::kSave, Fault::kFatSector, {kFatArea}, {0x10}, {6}, true, Outcome::kUnchanged},
    // RECOVER, load (the demo disk's saved image onto an emptied disk).
    {Op::kLoad, Fault::kNone, {}, {}, {}, false, Outcome::kLoaded},
    {Op::kLoad, Fault::kBad, {}, {}, {}, false, Outcome::kLoaded},
    {Op::kLoad, Fault::kWeak, {}, {}, {}, false, Outcome::kLoaded},
    // A protected disk refuses the first side: no side is recorded bad, no FAT is written.
    {Op::kLoad, Fault::kProtect, {kWriteProtected}, {0x03}, {}, false, Outcome::kUnchanged},
    // Abort to the disk check ends the load before anything is written.
    {Op::kLoad, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    // A disk change ends the load at once: no further side and no FAT. The emptied disk still
    // holds the demo disk's data where the load did not reach.
    {Op::kLoad,
     Fault::kChange,
     {kDiskChangedNotUsable},
     {0x06},
     {},
     false,
     Outcome::kLoaded,
     kDiskCheckRequests + 4},
    {Op::kLoad, Fault::kUnformatted, {}, {}, {}, false, Outcome::kLoaded},
    // RECOVER, load of an empty disk's track 0 over the demo disk: the rest of the disk is not
    // written, yet the FAT keeps no chain of the files that were there.
    {Op::kLoadOverData,
     Fault::kNone,
     {kDataOnDisk, kShortImage},
     {},
     {},
     false,
     Outcome::kEmptyVolume},
    {Op::kLoadOverData,
     Fault::kBad,
     {kDataOnDisk, kShortImage},
     {},
     {},
     false,
     Outcome::kEmptyVolume},
    {Op::kLoadOverData,
     Fault::kProtect,
     {kDataOnDisk, kShortImage, kWriteProtected},
     {0x03},
     {},
     false,
     Outcome::kUnchanged},
    {Op::kLoadOverData, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kLoadOverData,
     Fault::kUnformatted,
     {kDataOnDisk, kShortImage},
     {},
     {},
     false,
     Outcome::kEmptyVolume},
    // RECOVER, load of the demo disk's image cut short onto an emptied disk: the file it cuts
    // ends with it, the one beyond is gone.
    {Op::kLoadShort, Fault::kNone, {kShortDemoImage}, {}, {}, false, Outcome::kLoadedShort},
    {Op::kLoadShort, Fault::kBad, {kShortDemoImage}, {}, {}, false, Outcome::kLoadedShort},
    {Op::kLoadShort,
     Fault::kProtect,
     {kShortDemoImage, kWriteProtected},
     {0x03},
     {},
     false,
     Outcome::kUnchanged},
    {Op::kLoadShort, Fault::kUnformatted, {kShortDemoImage}, {}, {}, false, Outcome::kLoadedShort},
    // EDIT: ticks only (read under the cursor).
    {Op::kEditTick, Fault::kNone, {}, {}, {}, false, Outcome::kUnchanged},
    {Op::kEditTick, Fault::kBad, {}, {0x10}, {}, false, Outcome::kUnchanged},
    {Op::kEditTick, Fault::kWeak, {}, {0x10}, {}, false, Outcome::kUnchanged},
    {Op::kEditTick, Fault::kProtect, {}, {}, {}, false, Outcome::kUnchanged},
    {Op::kEditTick, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kEditTick,
     Fault::kChange,
     {},
     {0x06},
     {},
     false,
     Outcome::kUnchanged,
     kDiskCheckRequests + 7},
    {Op::kEditTick, Fault::kUnformatted, {}, {0x04}, {}, false, Outcome::kUnchanged},
    // EDIT: ticks with MARK BAD SECTORS on: only statuses of the medium become marks.
    {Op::kEditMark, Fault::kNone, {}, {}, {}, false, Outcome::kUnchanged},
    {Op::kEditMark, Fault::kBad, {}, {0x10}, {}, false, Outcome::kEditMarked},
    {Op::kEditMark, Fault::kProtect, {}, {}, {}, false, Outcome::kUnchanged},
    {Op::kEditMark,
     Fault::kChange,
     {},
     {0x06},
     {},
     false,
     Outcome::kUnchanged,
     kDiskCheckRequests + 7},
    {Op::kEditMark, Fault::kUnformatted, {}, {0x04}, {}, false, Outcome::kEditMarked},
    // EDIT: FORMAT TRACK on the cursor's side.
    {Op::kEditFormat, Fault::kNone, {}, {}, {}, false, Outcome::kEditFilled},
    {Op::kEditFormat, Fault::kBad, {}, {0x10}, {}, false, Outcome::kEditFilled},
    {Op::kEditFormat, Fault::kWeak, {}, {0x10}, {}, false, Outcome::kEditFilled},
    {Op::kEditFormat, Fault::kProtect, {kWriteProtected}, {0x03}, {}, false, Outcome::kUnchanged},
    {Op::kEditFormat, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kEditFormat,
     Fault::kChange,
     {},
     {0x06},
     {},
     false,
     Outcome::kEditFilled,
     kDiskCheckRequests + 7},
    {Op::kEditFormat, Fault::kUnformatted, {}, {0x04}, {}, false, Outcome::kEditFilled},
    // EDIT: FORMAT TRACK on track 0, head 0: an empty file system, its root directory too.
    {Op::kEditFormatSystem, Fault::kNone, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kEditFormatSystem, Fault::kBad, {}, {}, {}, false, Outcome::kEmptyVolume},
    {Op::kEditFormatSystem,
     Fault::kProtect,
     {kWriteProtected},
     {0x03},
     {},
     false,
     Outcome::kUnchanged},
    {Op::kEditFormatSystem, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    // EDIT: OVERWRITE SECTORS.
    {Op::kEditOverwrite, Fault::kNone, {}, {}, {}, false, Outcome::kEditFilled},
    {Op::kEditOverwrite, Fault::kBad, {}, {0x10}, {}, false, Outcome::kEditFilled},
    {Op::kEditOverwrite, Fault::kWeak, {}, {0x10}, {}, false, Outcome::kEditFilled},
    {Op::kEditOverwrite,
     Fault::kProtect,
     {kWriteProtected},
     {0x03},
     {},
     false,
     Outcome::kUnchanged},
    {Op::kEditOverwrite, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kEditOverwrite,
     Fault::kChange,
     {},
     {0x06},
     {},
     false,
     Outcome::kEditFilled,
     kDiskCheckRequests + 7},
    {Op::kEditOverwrite, Fault::kUnformatted, {}, {0x04}, {}, false, Outcome::kUnchanged},
    // EDIT: SET SECTORS AS BAD (the FAT reaches the disk when the run stops).
    {Op::kEditSetBad, Fault::kNone, {}, {}, {}, false, Outcome::kEditMarked},
    {Op::kEditSetBad, Fault::kBad, {}, {0x10}, {}, false, Outcome::kEditMarked},
    {Op::kEditSetBad, Fault::kWeak, {}, {0x10}, {}, false, Outcome::kEditMarked},
    {Op::kEditSetBad, Fault::kProtect, {kWriteProtected}, {0x03}, {}, false, Outcome::kUnchanged},
    {Op::kEditSetBad, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kEditSetBad,
     Fault::kChange,
     {},
     {0x06},
     {},
     false,
     Outcome::kEditMarked,
     kDiskCheckRequests + 7},
    {Op::kEditSetBad, Fault::kUnformatted, {}, {0x04}, {}, false, Outcome::kEditMarked},
    {Op::kEditSetBad, Fault::kStaleCopy, {kCopiesDiffer}, {0x10}, {}, false, Outcome::kUnchanged},
    // EDIT: SET SECTORS AS BAD, then SET SECTORS AS GOOD: the marks come and go in the map;
    // the FAT written at the stop is the one the disk had.
    {Op::kEditSetGood, Fault::kNone, {}, {}, {}, false, Outcome::kUnchanged},
    {Op::kEditSetGood, Fault::kBad, {}, {0x10}, {}, false, Outcome::kUnchanged},
    {Op::kEditSetGood, Fault::kWeak, {}, {0x10}, {}, false, Outcome::kUnchanged},
    {Op::kEditSetGood, Fault::kProtect, {kWriteProtected}, {0x03}, {}, false, Outcome::kUnchanged},
    {Op::kEditSetGood, Fault::kNoDisk, {kReadError}, {0x80}, {}, false, Outcome::kUnchanged},
    {Op::kEditSetGood,
     Fault::kChange,
     {},
     {0x06},
     {},
     false,
     Outcome::kUnchanged,
     kDiskCheckRequests + 7},
    {Op::kEditSetGood, Fault::kUnformatted, {}, {0x04}, {}, false, Outcome::kUnchanged},
};

// What one run left behind.
struct RowRun {
  RunResult result;
  std::string dump;
  std::vector<Request> trace;
  Image before;
  Image after;
  std::string saved;                 // the saved image file after the run ("" when there is none)
  std::string partial;               // SCTRX.SAV.partial after the run
  disk::MapFileContents savedMap;    // SCTRX.SAV.map
  disk::MapFileContents partialMap;  // SCTRX.SAV.partial.map
  std::set<std::string> files;
  std::set<std::string> demoFiles;  // the saved disk's root directory
  std::string fsck;
  bool tools = false;
};

// The drive the rows run on: the simulated floppy drive on the BIOS path, or the same disk
// played as a USB floppy drive under the USB backend's SCSI commands.
enum class Drive { kFloppy, kUsb };

// The disk whose saved image a load writes: the demo disk, or track 0 of an empty one.
Image LoadedImage(Op op, const Image& demo) {
  if (op == Op::kLoadShort) return demo.substr(0, kShortImageEnd * disk::kGeometry1440.sectorBytes);
  return op == Op::kLoadOverData
             ? EmptiedImage(demo).substr(0, 36 * disk::kGeometry1440.sectorBytes)
             : demo;
}

RowRun Execute(const Row& row, Drive drive, const Image& demo, bool tools) {
  TempDir dir;
  RowRun run;
  run.before = row.op == Op::kLoad || row.op == Op::kLoadShort ? EmptiedImage(demo) : demo;
  if (row.fault == Fault::kStaleCopy) run.before = StaleSecondCopy(run.before);
  dir.Write("disk.img", run.before);
  if (Loads(row.op)) {
    dir.Write("SCTRX.SAV", SavedImageOf(LoadedImage(row.op, demo)));
    dir.Write("SCTRX.SAV.map", "0 +\n0 0x168000 +\n");  // as a complete save leaves it
  }
  dir.Write("plan.txt", Plan(row.fault, row.changeAfter));
  std::string script;
  for (const std::string& m : row.messages)
    script += "answer " + AnswerFor(m) + "\n";
  dir.Write("script.txt", script + Script(row.op));
  std::vector<std::string> args = {"--sim",   "disk.img", "--faults", "plan.txt",
                                   "--speed", "0",        "--trace",  "trace.txt",
                                   "--dump",  "dump.txt", "--script", "script.txt"};
  if (drive == Drive::kUsb) args.push_back("--sim-usb");
  run.result = RunSectorix(args, dir.Path());
  run.dump = dir.Read("dump.txt");
  run.trace = ParseTrace(dir.Read("trace.txt"));
  run.after = dir.Read("disk.img");
  run.saved = dir.Read("SCTRX.SAV");
  run.partial = dir.Read("SCTRX.SAV.partial");
  run.savedMap = disk::ReadMapFile(dir.File("SCTRX.SAV.map"));
  run.partialMap = disk::ReadMapFile(dir.File("SCTRX.SAV.partial.map"));
  run.tools = tools;
  if (tools) {
    run.files = RootFiles(dir.File("disk.img"));
    run.fsck = FsckFindings(dir.File("disk.img"));
    dir.Write("demo.img", demo);
    run.demoFiles = RootFiles(dir.File("demo.img"));
  }
  return run;
}

// The statuses that describe the medium, the only ones that may become bad marks.
bool MediumFailure(int status) {
  return status == 0x02 || status == 0x04 || status == 0x10 || status == 0x40 || status == 0xFF;
}

bool WritesData(int f) {
  return f == kFnWrite || f == kFnFormat;
}

bool InSystemArea(const Request& r) {
  return r.Last() <= 33;
}

bool InFat(const Request& r) {
  return r.First() >= 2 && r.Last() <= 19;
}

// Whether the operation had a reason to write what request r wrote.
bool WriteAllowed(const Row& row, const RowRun& run, const Request& r, std::size_t index,
                  const std::set<int>& usedBefore) {
  switch (row.op) {
    case Op::kScanMark:
      return r.function == kFnWrite && InFat(r);
    case Op::kScanRead:
    case Op::kScanVerify:
    case Op::kSave:
    case Op::kEditTick:
      return false;  // nothing is marked with the default options
    case Op::kScanWriteRead: {
      if (r.function != kFnWrite) return false;
      // After a good read of the same transfer, or over sectors that hold no data.
      for (std::size_t i = index; i-- > 0;) {
        const Request& p = run.trace[i];
        if (p.function == kFnRead && p.First() == r.First() && p.count == r.count)
          return p.status == 0 ||
                 (r.First() > 33 && std::none_of(usedBefore.begin(), usedBefore.end(),
                                                 [&](int n) { return r.Covers(n); }));
      }
      return false;
    }
    case Op::kFormatFull:
      return r.function == kFnFormat || InSystemArea(r);
    case Op::kFormatQuick:
      return r.function == kFnWrite && InSystemArea(r);
    case Op::kLoad:
    case Op::kLoadOverData:
    case Op::kLoadShort: {
      if (r.function != kFnWrite) return false;
      if (InSystemArea(r) && r.count != 18) return true;  // the FAT, a root directory sector
      // Whole sides; the side holding a short image's end up to that end.
      const bool imageEnd = row.op == Op::kLoadShort && r.Last() == kShortImageEnd;
      if (r.sector != 1 || (r.count != 18 && !imageEnd)) return false;
      // From track 2 on, a side whose clusters are all free in the image is not written.
      const std::set<int> usedImage = UsedSectors(LoadedImage(row.op, DemoImage()));
      return r.track < 2 ||
             std::any_of(usedImage.begin(), usedImage.end(), [&](int n) { return r.Covers(n); });
    }
    case Op::kEditFormat:
      return r.function == kFnFormat && r.First() == kEditSide;
    case Op::kEditFormatSystem:
      return (r.function == kFnFormat && r.First() == 1) ||
             (r.function == kFnWrite && InSystemArea(r));
    case Op::kEditOverwrite:
      return r.function == kFnWrite && r.First() >= kEditSide && r.Last() <= kEditSide + 17;
    case Op::kEditMark:
    case Op::kEditSetBad:
    case Op::kEditSetGood:
      return r.function == kFnWrite && InFat(r);
  }
  return false;
}

std::set<int> SystemAndUsed(const Image& disk) {
  std::set<int> s = UsedSectors(disk);
  for (int n = 1; n <= 33; ++n)
    s.insert(n);
  return s;
}

void CheckRow(const Row& row, Drive drive, const RowRun& run) {
  SCOPED_TRACE(std::string(drive == Drive::kUsb ? "usb " : "floppy ") + Name(row.op) + " x " +
               Name(row.fault));
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.result.out;
  const std::string tests = DumpField(run.dump, "SectorTest");
  const std::string held = DumpField(run.dump, "SectorHeld");
  ASSERT_EQ(tests.size(), static_cast<std::size_t>(kSectors));
  ASSERT_EQ(held.size(), static_cast<std::size_t>(kSectors));
  ASSERT_EQ(run.after.size(), run.before.size());

  // Dialogs, in order.
  std::vector<std::string> shown;
  std::istringstream out(run.result.out);
  for (std::string line; std::getline(out, line);)
    if (line.rfind("message ", 0) == 0) shown.push_back(line);
  ASSERT_EQ(shown.size(), row.messages.size()) << run.result.out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_NE(shown[i].find(row.messages[i]), std::string::npos) << shown[i];
  }

  // A disk change forgets the memory copy when the operation ends: what it held may be the
  // other disk's.
  if (row.fault == Fault::kChange) {
    EXPECT_EQ(held.find('1'), std::string::npos) << "held sectors survived a disk change";
  }

  // Failing statuses met.
  std::set<int> statuses;
  for (const Request& r : run.trace)
    if (r.status != 0 && r.function != kFnReset) statuses.insert(r.status);
  EXPECT_EQ(statuses, row.statuses);

  // Test states: the listed sides bad (-1: the one side the disk change hit), the rest good
  // or untested. FORMAT, LOAD and EDIT end with the disk reloaded, which starts the test states
  // afresh: their results are checked in the trace.
  std::set<int> badExpected;
  for (int side : row.badSides) {
    if (side == -2) {
      for (int n = 1; n <= kSectors; ++n)
        badExpected.insert(n);
      continue;
    }
    if (side == -1) {
      auto hit = std::find_if(run.trace.begin(), run.trace.end(),
                              [](const Request& r) { return r.status == 0x06; });
      ASSERT_NE(hit, run.trace.end());
      side = SideStart(hit->First());
    }
    const int length = row.op == Op::kSave ? 1 : 18;
    for (int n = side; n < side + length; ++n)
      badExpected.insert(n);
  }
  for (int n = 1; n <= kSectors; ++n) {
    const char got = tests[n - 1];
    // A save neither reads nor holds what JUMP skips: not read, it stays not tested.
    const char good = row.op == Op::kSave && held[n - 1] != '1' ? '1' : '2';
    const bool ok = badExpected.count(n) ? got == '3' : row.othersGood ? got == good : got != '3';
    EXPECT_TRUE(ok) << "sector " << n << " has test state " << got;
    if (!ok) break;
  }

  // Invariant: a sector recorded good was reached by a successful request, or a save holds it
  // from one; a side a save or load skips is never good.
  const std::set<int> usedBefore = SystemAndUsed(run.before);
  const bool loads = Loads(row.op);
  const std::set<int> usedImage = SystemAndUsed(LoadedImage(row.op, DemoImage()));
  for (int n = 1; n <= kSectors; ++n) {
    if (tests[n - 1] != '2') continue;
    const bool reached = std::any_of(run.trace.begin(), run.trace.end(), [&](const Request& r) {
      return r.status == 0 && r.function != kFnReset && r.Covers(n);
    });
    const bool heldFromRead = row.op == Op::kSave && held[n - 1] == '1';
    EXPECT_TRUE(reached || heldFromRead) << "sector " << n << " recorded good unread";
    if (!(reached || heldFromRead)) break;
  }

  // Invariant: the saved image holds, for every sector it has good, what the disk holds, and
  // zeros where the save skipped a sector without data.
  if (row.op == Op::kSave && !run.saved.empty()) {
    EXPECT_EQ(run.saved.substr(0, 31), SavedImageOf(run.before).substr(0, 31));
    ASSERT_EQ(run.saved.size(), SavedImageOf(run.before).size());
    for (int n = 1; n <= kSectors; ++n) {
      if (tests[n - 1] != '2') continue;
      const std::string inFile = run.saved.substr(31 + static_cast<std::size_t>(n - 1) * 512, 512);
      const std::string expected =
          usedBefore.count(n) ? SectorOf(run.before, n) : std::string(512, '\0');
      EXPECT_EQ(inFile, expected) << "saved sector " << n;
      if (inFile != expected) break;
    }
  }
  if (row.fault == Fault::kNoDisk && row.op == Op::kSave) {
    EXPECT_TRUE(run.saved.empty());
  }
  // Invariant: a saved image and its map file agree with the disk: what the map claims read is
  // the disk's sector; a complete save's map names exactly the sectors abandoned unreadable.
  if (row.op == Op::kSave && row.fault != Fault::kNoDisk) {
    const bool complete = !run.saved.empty();
    const std::string& image = complete ? run.saved : run.partial;
    const disk::MapFileContents& map = complete ? run.savedMap : run.partialMap;
    ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;
    EXPECT_EQ(complete, row.fault != Fault::kChange);
    int claimed = 0;
    for (int n = 1; n <= kSectors; ++n) {
      const disk::SectorState state = map.states[n];
      if (complete) {
        EXPECT_EQ(state == disk::SectorState::kUnreadable, tests[n - 1] == '3') << "sector " << n;
        EXPECT_EQ(state == disk::SectorState::kRead, tests[n - 1] == '2') << "sector " << n;
      }
      if (state != disk::SectorState::kRead) continue;
      ++claimed;
      const std::size_t at = 31 + static_cast<std::size_t>(n - 1) * 512;
      ASSERT_LE(at + 512, image.size()) << "sector " << n << " claimed beyond the image";
      EXPECT_EQ(image.substr(at, 512), SectorOf(run.before, n)) << "claimed sector " << n;
    }
    EXPECT_GT(claimed, 0);
    // The outcome's counts are the map file's: nothing not read is counted good.
    if (complete) {
      const disk::MapCounts counts = disk::CountStates(map.states);
      EXPECT_EQ(DumpField(run.dump, "LastGood"), std::to_string(counts.read));
      EXPECT_EQ(DumpField(run.dump, "LastUnreadable"), std::to_string(counts.unreadable));
      EXPECT_EQ(DumpField(run.dump, "LastNotRead"), std::to_string(counts.notRead));
    }
  }
  if (loads) {
    EXPECT_EQ(run.saved, SavedImageOf(LoadedImage(row.op, DemoImage())))
        << "the load changed the saved file";
    // A load is done only when it put the whole image onto the disk: a disk change ends it
    // failed, as Abort to the disk check ends it refused.
    if (row.fault != Fault::kProtect) {
      const char* ending = row.fault == Fault::kChange   ? "failed"
                           : row.fault == Fault::kNoDisk ? "refused"
                                                         : "done";
      EXPECT_EQ(DumpField(run.dump, "LastEnding"), ending);
    }
  }

  // Invariant: writes only where the operation writes.
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    const Request& r = run.trace[i];
    if (!WritesData(r.function)) continue;
    EXPECT_TRUE(WriteAllowed(row, run, r, i, usedBefore))
        << "unexpected request " << std::hex << r.function << std::dec << " " << r.count << " "
        << r.track << " " << r.head << " " << r.sector;
  }
  // Invariant: a sector no successful request wrote holds what it held.
  for (int n = 1; n <= kSectors; ++n) {
    const bool written = std::any_of(run.trace.begin(), run.trace.end(), [&](const Request& r) {
      return WritesData(r.function) && r.status == 0 && r.Covers(n);
    });
    if (!written) {
      EXPECT_EQ(SectorOf(run.after, n), SectorOf(run.before, n)) << "sector " << n;
      if (SectorOf(run.after, n) != SectorOf(run.before, n)) break;
    }
  }
  // Invariant: a disk change met by a write ends a format or a load at once: the disk then in
  // the drive may be another one, and nothing is written after the request that met it.
  if (row.fault == Fault::kChange &&
      (row.op == Op::kFormatFull || row.op == Op::kFormatQuick || loads)) {
    const auto hit = std::find_if(run.trace.begin(), run.trace.end(), [](const Request& r) {
      return r.status == 0x06 && WritesData(r.function);
    });
    // A change that ended the operation is the one warning it shows.
    ASSERT_EQ(hit != run.trace.end(), !row.messages.empty());
    if (hit != run.trace.end()) {
      EXPECT_TRUE(std::none_of(hit + 1, run.trace.end(), [](const Request& r) {
        return WritesData(r.function);
      })) << "written after the disk change";
    }
  }
  // Invariant: a write refused as write-protected ends the operation at once: nothing is written
  // after it, and a walk tries no further sector (the reload after FORMAT and LOAD reads only
  // the FAT; EDIT's GO after the run has ended starts another run that only reads).
  const auto refused = std::find_if(run.trace.begin(), run.trace.end(), [](const Request& r) {
    return r.status == 0x03 && WritesData(r.function);
  });
  if (refused != run.trace.end()) {
    // The walk failed (an EDIT run is followed by another that GO starts).
    if (!Edits(row.op)) {
      EXPECT_EQ(DumpField(run.dump, "LastEnding"), "failed");
    }
    for (auto r = refused + 1; r != run.trace.end(); ++r) {
      EXPECT_FALSE(WritesData(r->function)) << "written after the refused write";
      if (!Edits(row.op) && r->function != kFnReset) {
        EXPECT_LE(r->Last(), 33) << "sector " << r->First() << " tried after the refused write";
      }
    }
  }
  // Invariant: the FAT on the disk is the old one or a consistent new one, but for a disk
  // taken out between the writes of its two FAT copies.
  // A disk whose copies differed and that was not formatted keeps them as they were.
  const bool copiesKept = row.fault == Fault::kStaleCopy && row.outcome == Outcome::kUnchanged;
  if (row.outcome != Outcome::kStoppedAtChange && !copiesKept) {
    EXPECT_TRUE(FatCopiesAgree(run.after));
    if (run.tools) {
      EXPECT_EQ(run.fsck, "");
    }
  }

  // The disk afterwards.
  const Image demo = DemoImage();
  const std::set<int> demoUsed = UsedSectors(demo);
  switch (row.outcome) {
    case Outcome::kUnchanged:
      EXPECT_TRUE(run.after == run.before) << "the disk changed";
      break;
    case Outcome::kSameData:
      for (int n : usedBefore) {
        EXPECT_EQ(SectorOf(run.after, n), SectorOf(run.before, n)) << "sector " << n;
      }
      break;
    case Outcome::kEmptyVolume:
      EXPECT_TRUE(UsedSectors(run.after).empty());
      {
        // The free sectors of a side whose format failed on the medium are marked bad (the
        // default keeps and adds marks); nothing else is.
        std::set<int> marked;
        for (const Request& r : run.trace)
          if (r.function == kFnFormat && MediumFailure(r.status))
            for (int n = std::max(r.First(), 34); n <= r.Last(); ++n)
              marked.insert(n);
        EXPECT_EQ(BadMarkedSectors(run.after), marked);
      }
      if (run.tools) {
        EXPECT_TRUE(run.files.empty());
      }
      break;
    case Outcome::kLoaded:
      EXPECT_EQ(UsedSectors(run.after), demoUsed);
      // A side whose write failed keeps what it held; its FAT entries are taken over all the same.
      for (int n : usedImage) {
        const bool failed = std::any_of(run.trace.begin(), run.trace.end(), [&](const Request& r) {
          return r.function == kFnWrite && r.status != 0 && r.Covers(n);
        });
        EXPECT_EQ(SectorOf(run.after, n), SectorOf(failed ? run.before : demo, n))
            << "sector " << n;
      }
      if (run.tools) {
        EXPECT_EQ(run.files, run.demoFiles);
      }
      break;
    case Outcome::kFreeOfFailedSidesMarked: {
      std::set<int> marked;
      for (int n = 34; n <= kSectors; ++n)
        if (tests[n - 1] == '3' && !usedBefore.count(n)) marked.insert(n);
      EXPECT_FALSE(marked.empty());
      EXPECT_EQ(BadMarkedSectors(run.after), marked);
      EXPECT_EQ(UsedSectors(run.after), UsedSectors(run.before));
      break;
    }
    case Outcome::kLoadedShort: {
      const std::set<int> used = UsedSectors(run.after);
      ASSERT_FALSE(used.empty());
      EXPECT_LE(*used.rbegin(), kShortImageEnd);
      for (int n : used) {
        EXPECT_EQ(SectorOf(run.after, n), SectorOf(demo, n)) << "sector " << n;
      }
      if (run.tools) {
        EXPECT_EQ(run.files, (std::set<std::string>{"README.TXT", "DISKLOG.TXT"}));
      }
      break;
    }
    case Outcome::kStoppedAtChange:
      break;  // the invariants above: nothing written but before the change
    case Outcome::kEditFilled:
      for (int n = kEditSide; n < kEditSide + 18; ++n) {
        EXPECT_EQ(SectorOf(run.after, n), std::string(512, '\xf6')) << "sector " << n;
      }
      EXPECT_TRUE(BadMarkedSectors(run.after).empty());
      break;
    case Outcome::kEditMarked: {
      std::set<int> side;
      for (int n = kEditSide; n < kEditSide + 18; ++n)
        side.insert(n);
      EXPECT_EQ(BadMarkedSectors(run.after), side);
      EXPECT_EQ(UsedSectors(run.after), demoUsed);
      break;
    }
  }
}

void RunMatrix(Drive drive) {
  const Image demo = DemoImage();
  const bool tools = HaveFatTools();
  constexpr std::size_t kRowCount = std::size(kRows);
  std::vector<RowRun> runs(kRowCount);
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < kRowCount;)
        runs[i] = Execute(kRows[i], drive, demo, tools);
    });
  for (std::thread& t : pool)
    t.join();
  for (std::size_t i = 0; i < kRowCount; ++i)
    CheckRow(kRows[i], drive, runs[i]);
}

TEST(FaultMatrix, FloppyDriveAgainstEveryFault) {
  RunMatrix(Drive::kFloppy);
}

TEST(FaultMatrix, UsbDriveAgainstEveryFault) {
  RunMatrix(Drive::kUsb);
}

}  // namespace
}  // namespace sx::testing::matrix
