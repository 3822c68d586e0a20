#pragma once
// The terminal commands (`sectorix scan|save|load|format|files|map|merge …`), parsed: which
// command, the drive options it shares with the window, and the option rows it sets, already
// resolved (presets applied, then the flags, then the panel's method rule).
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "disk/boot_sector.h"
#include "disk/disk_format.h"
#include "disk/image_kind.h"
#include "engine/rescue_plan.h"

namespace sx::batch {

enum class Verb { Scan, Save, Load, Format, Files, Map, Merge };

// The inclusive track range of the operation, 0-based (0..79).
struct Tracks {
  int first = 0;
  int last = 79;
  bool operator==(const Tracks&) const = default;
};

// SCAN rows 4..10, and the transfer step.
struct ScanChoice {
  bool read = true;        // "PERFORM READ OPERATION"
  bool writeRead = false;  // "PERFORM WRITE AND READ OPERATION"
  bool verify = false;     // "PERFORM DISK VERIFY OPERATION"
  bool markBad = false;    // "MARK BAD SECTORS WHEN BAD SECTOR FOUND"
  bool jumpBad = true;     // "JUMP BAD SECTORS (DO NOT TEST)"
  bool search = false;     // "SEARCH BAD SECTOR POSITION"
  bool keep = false;       // "COPY GOOD SECTOR TO MEMORY FOR LATER USE"
  int preset = 3;          // 1 fix, 2 test, 3 the user's own rows
  int sectorsPerRead = 1;  // 1..4: transfers of 18, 9, 3, 1 sectors
};

// RECOVER rows 3..5 and the save's own choices.
struct RecoverChoice {
  bool markBad = false;               // "MARK BAD SECTORS AS IN ORIGINAL"
  bool skipFree = false;              // "JUMP BAD SECTORS (DO NOT READ)": off, unlike the window
  bool search = true;                 // "SEARCH BAD SECTOR POSITION"
  int retries = 200;                  // "READS LEFT TO ABANDON SECTOR": the save's retry passes
  std::optional<double> retryTimeMs;  // save --retry-time: the drive time the retry passes may take
  // save --seek-retries: the head away and back after every this many failed reads of a sector
  int seekRetries = engine::kDefaultSeekRetries;
  // save: an unreadable sector keeps the majority of what its failed reads handed over (off:
  // --no-salvage, zeros)
  bool salvage = true;
  bool ignoreErrors = false;  // "Error Reading Disk" answered Ignore instead of Abort
  bool force = false;         // save: start anew over an OUT without (or not matching) its map
  bool yes = false;           // load, format: answer yes to the questions before writing over data
};

// FORMAT rows 2..4 and 6.
struct FormatChoice {
  bool quick = false;   // "QUICK FORMAT - ERASE ALL INFORMATION"
  bool keepBad = true;  // "MARK BAD TRACK WHEN BAD TRACK FOUND"
  bool skipBad = true;  // "JUMP BAD SECTORS (DO NOT FORMAT)"
  bool verify = true;   // "PERFORM DISK VERIFY OPERATION": every side formatted is read back
  // --size 720|1440|1680|2880: the format to lay down; without it, the disk's as found.
  std::optional<disk::DiskFormat> size;
  // --label NAME: the volume label, as FAT stores it (disk::VolumeLabelOf); "NO NAME    " else.
  std::string label{disk::kNoVolumeLabel};
};

struct BatchOptions {
  Verb verb = Verb::Scan;
  // The drive and what the window's command line shares with these commands: the DRIVE operand,
  // --demo, --sim, --faults, --sim-usb, --speed, --volume, --trace.
  Options drive;
  // save OUT, load IMAGE, files IMAGE (when the operand is a file, not a drive), map MAP,
  // merge OUT.
  std::string image;
  std::vector<std::string> sources;    // merge A B
  bool preferB = false;                // merge --prefer B
  bool grid = false;                   // scan, save, files --grid
  std::optional<std::string> pngFile;  // map, scan, save, files --png FILE
  std::optional<std::string> mapFile;  // files --map MAP
  bool listFiles = false;              // files --list: every file and directory, with its hash
  // save OUT and load IMAGE: --format raw|sav; without it the name decides (ImageKindOf).
  std::optional<disk::ImageKind> imageFormat;
  std::optional<std::string> jsonFile;  // --json FILE
  bool quiet = false;
  Tracks tracks;
  ScanChoice scan;
  RecoverChoice recover;
  FormatChoice format;
};

}  // namespace sx::batch
