#pragma once
// The map file beside a saved image: which of the disk's sectors the image holds, in GNU
// ddrescue's mapfile format (comment lines, the "current_pos current_status current_pass" line,
// then "pos size status" lines in bytes, hex), so ddrescue and ddrescuelog read it too.
// Positions are disk bytes: sector n starts at (n - 1) x the sector size, whatever the image's
// header. The map covers the sectors of its disk's geometry (the states' own).
//
// A pure conversion between sector states and text, the merge of two maps, and the file I/O:
// a map file is written to a temporary name, flushed and renamed into place, so a map file on
// disk is always whole.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "disk/disk_sectors.h"
#include "disk/geometry.h"

namespace sx::disk {

// The ddrescue status characters a sector can have.
enum class SectorState : char {
  kNotRead = '?',
  kUnreadable = '-',
  kRead = '+',
};

// Each sector's state, by sector number 1..Sectors() of the disk.
using SectorStates = DiskSectors<SectorState>;

// Every sector of a disk of `geometry` in one state.
SectorStates AllSectors(SectorState state, const Geometry& geometry = kImageGeometry);

struct MapCounts {
  int read = 0;
  int unreadable = 0;
  int notRead = 0;
};
MapCounts CountStates(const SectorStates& states);

// Whether the rescue ran to its end ('+') or stopped with sectors still to be tried ('?').
enum class MapProgress : char { kStopped = '?', kFinished = '+' };

// The map file's text: header comments, the current position (a disk byte offset, the next
// byte the walk would have read), the progress and pass 1, then one line per run of sectors.
std::string FormatMapFile(const SectorStates& states, std::int64_t currentPos,
                          MapProgress progress);

// Parses a map file's text. Accepts what ddrescue itself writes: decimal or 0x-hex numbers,
// any byte granularity, the statuses ? * / - +, blocks that end before the disk does (the rest
// counts as not read). A sector is read when every byte of it is '+', unreadable when any byte
// is '-', '*' or '/', and not read otherwise. Rejects anything else (a missing or malformed
// status line, blocks out of order, overlapping or with gaps, past the end of the disk, unknown
// statuses, stray text) with a message in `error`.
// `currentPos`, when given, gets the status line's current position.
// The map is of a disk of `geometry`: a block past its end is refused.
std::optional<SectorStates> ParseMapFile(std::string_view text, std::string* error = nullptr,
                                         std::int64_t* currentPos = nullptr,
                                         const Geometry& geometry = kImageGeometry);

// The best of both (of one disk): a sector read in either is read; else unreadable in either is
// unreadable.
SectorStates MergeMapStates(const SectorStates& a, const SectorStates& b);

// The map file of an image: its name with ".map" added.
std::string MapFilePath(const std::string& imagePath);

// Writes `text` to path + ".tmp", flushes it, renames it to path and flushes the directory.
// False (and nothing left behind under path + ".tmp") on any failure.
bool WriteMapFileText(const std::string& path, const std::string& text);
// Removes a map file and flushes the directory; true when none is left.
bool RemoveMapFile(const std::string& path);

enum class MapRead { kRead, kMissing, kInvalid };
struct MapFileContents {
  MapRead result = MapRead::kMissing;
  SectorStates states = AllSectors(SectorState::kNotRead);  // all '?' unless read
  std::string error;                                        // why it is invalid
  std::int64_t currentPos = 0;                              // its current_pos, when read
};
// Reads the map file at path, of a disk of `geometry`. A missing file gives kMissing with every
// sector not read.
MapFileContents ReadMapFile(const std::string& path, const Geometry& geometry = kImageGeometry);

// The map file at path of whichever disk format's disk it covers: the smallest whose disk holds
// all its blocks.
MapFileContents ReadMapFileOfAnyDisk(const std::string& path);

// Flushes the directory that holds path (after a rename or a removal in it).
bool SyncDirectoryOf(const std::string& path);

// A finished image at `work` (with its map file beside it) replaces the image at `target`: the
// old map file is first replaced by one that claims nothing, then the image is renamed into
// place, then its map file `mapText` is written and the work's map file removed, each step
// flushed, so the target always has a map file and it never claims sectors of an image that is
// not the one beside it (an image without one would count as read in full). kWorkKept: nothing
// was replaced (the target's map file may claim nothing now), the work is where it was;
// kMapClaimsNothing: the image is the target's now, with the map file that claims nothing.
// `targetMap` is the target's map file when it is not beside it (an image named through a
// symbolic link elsewhere).
enum class Replacement { kDone, kWorkKept, kMapClaimsNothing };
Replacement ReplaceImage(const std::string& work, const std::string& target,
                         const std::string& mapText, const std::string& targetMap = {});

}  // namespace sx::disk
