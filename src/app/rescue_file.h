#pragma once
// The state of a rescue that continues, as ddrescue keeps it: the image OUT (always the whole
// disk) and its map file beside it. A new rescue writes a map file that claims nothing and an
// image of zeros; a continued one reads both. What a run read is merged in by writing the
// sectors into OUT, flushing OUT, and only then replacing the map file that claims them, so
// OUT and its map file agree at every moment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/map_file.h"
#include "disk/sector_source.h"

namespace sx::batch {

struct RescueFile {
  std::string path;
  std::string mapPath;
  bool raw = false;                 // a raw image (OUT ends in .img), else a saved image
  bool continued = false;           // OUT and its map file were there before this run
  std::vector<std::uint8_t> bytes;  // the whole disk as OUT holds it
  disk::SectorStates states{};      // what the map file has
};

// True when `path` ends in ".img", in any case.
bool IsRawImageName(const std::string& path);

// Opens OUT for a rescue: continues it when OUT and its map file are both there; starts anew
// (a map file claiming nothing, then an image of zeros) when OUT is not there or `force` is
// given. Nothing, with the reason in `refusal`, when OUT is there without a usable map file
// (and no `force`), or when a file cannot be read or written.
std::optional<RescueFile> OpenRescue(const std::string& path, bool force, std::string& refusal);

// "continuing the rescue in OUT: N sectors still to read", N the sectors OUT lacks.
std::string ContinuingText(const RescueFile& rescue);

// How the disk in the drive differs from the one OUT holds: the boot sector and every FAT
// sector that both have (read on the disk, read in the map file) compared byte for byte.
// Empty when they agree.
std::string DiskDifference(const RescueFile& rescue, disk::SectorSource& drive);

// What a run read: its image's bytes (whole disk; none when the run left no image it can be
// read from) and the states of its map file (every sector not read then).
struct RunResult {
  std::vector<std::uint8_t> bytes;
  disk::SectorStates states{};
};

// Merges a run into OUT: sectors the run read good and OUT does not have are written into it
// and flushed; then the map file (the best of both) replaces the old one, finished once no
// sector is left not read. False, with the reason, when a write failed; OUT and its map file
// then still agree.
bool MergeRun(RescueFile& rescue, const RunResult& run, std::int64_t currentPos,
              std::string& error);

}  // namespace sx::batch
