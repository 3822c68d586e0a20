#pragma once
// The report of a terminal command: what the summary prints and `--json FILE` writes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "disk/geometry.h"

#include "engine/outcome.h"

namespace sx::batch {

struct SectorCounts {
  int good = 0;        // read (or written) good at the first attempt
  int recovered = 0;   // good after retries
  int unreadable = 0;  // failed every attempt (or could not be written)
  int notRead = 0;     // inside the range but never read (skipped as free, or the run ended)
  // A scan without the search: the sectors of transfers that failed, not narrowed down to the
  // ones that fail (some may read good); not counted unreadable.
  int inFailedTransfers = 0;
};

// What a load did to the sectors of its range: written good, could not be written, not written
// (skipped, or the run ended first).
struct WriteCounts {
  int written = 0;
  int unwritten = 0;
  int notWritten = 0;
};

// What a format did to the sectors of its range: formatted (written good), verified (read back
// good), failed (the format or the verify), not formatted (skipped, or the run ended first).
struct FormatCounts {
  int formatted = 0;
  int verified = 0;
  int failed = 0;
  int notFormatted = 0;
};

// Why a sector of the report is not read good.
enum class BadStatus {
  kUnreadable,  // every attempt failed (or a failed transfer a scan did not narrow down)
  kNotRead,     // never read: the run ended first, or the map file says so
  kSkipped,     // marked bad in the FAT and jumped by the run, as its options say
  kTwin,        // a FAT sector not read, whose twin in the other copy stands in for it
};

// The word the JSON report gives a status.
const char* BadStatusName(BadStatus status);

// What an image holds for an unreadable sector: the bytes its failed reads handed over (their
// bitwise majority, CRC not confirmed), or zeros.
enum class ImageBytes { kSalvaged, kZeros };

struct BadSector {
  int sector = 0;        // 1..2880
  int track = 0;         // 0..79
  int head = 0;          // 0..1
  int sectorOfSide = 0;  // 1..18
  std::string file;      // what holds it: a file's path, "FAT 1", "ROOT DIRECTORY", or empty
  BadStatus status = BadStatus::kUnreadable;
};

// What an image holds for one of its unreadable sectors (save, files on an image), and the
// reads its salvaged bytes come from where the run knows them (0: not known).
struct SectorBytes {
  ImageBytes bytes = ImageBytes::kZeros;
  int salvagedReads = 0;
};

// Bytes [first, last] of a file that are lost.
struct ByteRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

struct DamagedFile {
  std::string path;
  std::int64_t size = 0;
  std::vector<ByteRange> lostRanges;
  std::string note;       // e.g. "chain unknown after byte 4096", "entries unknown"
  bool possible = false;  // its ranges lie in failed transfers not narrowed down: maybe lost
};

// One line of `files --list`: a file or directory, intact or with the bytes it lost.
struct ListedFile {
  std::string path;  // "/DIR/name.txt": the long name where there is one, else the short name
  bool directory = false;
  std::int64_t size = 0;  // a directory: the bytes of its known clusters
  std::string modified;   // "YYYY-MM-DD HH:MM:SS" as the entry stores it
  int firstCluster = 0;
  bool intact = true;
  std::vector<ByteRange> lostRanges;
  std::string sha256;  // a file's contents as they stand in the image; empty for a directory
};

// An image file a command wrote (save and merge: OUT) or read (load IMAGE, files IMAGE, map).
struct ImageFileReport {
  std::string path;
  std::optional<std::string> mapFile;  // its map file; none when it has none
  std::string kind;                    // "raw" or "sav"
  // OUT only: the SHA-256 of the file as the command left it (as sha256sum prints it; empty
  // when it is not there), and whether its map file calls every sector of the disk read.
  std::string sha256;
  bool complete = false;
};

// The disk's format, from the geometry of the disk the command worked on.
struct DiskFormatReport {
  std::string name;         // "1.44 MB"
  std::string description;  // "1.44 MB, 18 sectors a side"
  int tracks = 0;
  int heads = 0;
  int sectorsPerSide = 0;
  int sectorBytes = 0;
};

// What a merge did beside its counts.
struct MergeReport {
  std::string a, b;            // the two rescues merged
  int fromA = 0;               // sectors read taken from A
  int onlyB = 0;               // sectors read only in B
  bool preferB = false;        // --prefer B
  std::vector<int> conflicts;  // sectors read in both with different bytes
};

// One pass of a save: the read pass, or retry pass `retry` (1..); the sectors it set out to read,
// those it read good and its drive time.
struct PassReport {
  int retry = 0;
  int sectors = 0;
  int read = 0;
  double driveTimeMs = 0;
};

struct Report {
  std::string operation;  // scan, save, load, format, files, map, merge
  std::string drive;      // the device or image the command worked on (map, merge: none)
  std::string outcome;    // done, stopped, refused, failed
  int exitStatus = 0;     // the command's exit status
  std::string reason;     // refused or failed: what the command said of it
  std::optional<DiskFormatReport> diskFormat;
  std::optional<ImageFileReport> out;    // save, merge: OUT
  std::optional<ImageFileReport> image;  // load IMAGE, files IMAGE, map: the image read
  std::optional<MergeReport> merge;
  SectorCounts sectors;
  std::optional<FormatCounts> format;  // a format's own counts; its `sectors` good are verified
  std::optional<WriteCounts> load;     // a load's own counts (its `sectors` as before)
  std::vector<BadSector> badSectors;
  std::map<int, SectorBytes> imageBytes;  // by sector: the unreadable ones of an image
  std::vector<DamagedFile> damagedFiles;
  std::optional<std::vector<ListedFile>> files;  // files --list: every file and directory
  std::vector<PassReport> passes;                // a save: each pass it made, in order
  std::vector<std::string>
      notes;  // the boot sector, a FAT copy or a directory hit, and what it means
  double driveTimeMs = 0;
  double elapsedMs = 0;
};

// The format of the disk in the drive, from the drive's geometry.
DiskFormatReport DiskFormatOf(const disk::Geometry& geometry);

// How the operation ended and its counts, as the engine's outcome says: `outcome` its ending's
// name, `sectors` its counts (good at the first attempt apart from the recovered ones).
void TakeOutcome(Report& report, const engine::Outcome& outcome);

// The summary printed at the end: sector counts, then the damaged files, then with --list every
// file (a format: its own counts, no files).
std::string SummaryText(const Report& report);
// The part of the summary after the counts: the notes, the damaged files and with --list every
// file.
std::string DamageText(const Report& report);
// The report as JSON (the schema is docs/report.schema.json).
std::string ReportJson(const Report& report);

}  // namespace sx::batch
