#pragma once
// The report of a terminal command: what the summary prints and `--json FILE` writes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct BadSector {
  int sector = 0;        // 1..2880
  int track = 0;         // 0..79
  int head = 0;          // 0..1
  int sectorOfSide = 0;  // 1..18
  std::string file;      // what holds it: a file's path, "FAT 1", "ROOT DIRECTORY", or empty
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

struct Report {
  std::string operation;  // scan, save, load, format, files
  std::string drive;      // the device or image the command worked on
  std::string outcome;    // done, stopped, refused, failed
  SectorCounts sectors;
  std::optional<FormatCounts> format;  // a format's own counts; its `sectors` good are verified
  std::optional<WriteCounts> load;     // a load's own counts (its `sectors` as before)
  std::vector<BadSector> badSectors;
  std::vector<DamagedFile> damagedFiles;
  std::optional<std::vector<ListedFile>> files;  // files --list: every file and directory
  std::vector<std::string>
      notes;  // the boot sector, a FAT copy or a directory hit, and what it means
  double driveTimeMs = 0;
  double elapsedMs = 0;
};

// The summary printed at the end: sector counts, then the damaged files, then with --list every
// file (a format: its own counts, no files).
std::string SummaryText(const Report& report);
// The report as JSON (the schema is docs/report.schema.json).
std::string ReportJson(const Report& report);

}  // namespace sx::batch
