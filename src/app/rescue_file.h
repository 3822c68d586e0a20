#pragma once
// The state of a rescue that continues, as ddrescue keeps it: the image OUT (always the whole
// disk) and its map file beside it. A new rescue writes a map file that claims nothing and an
// image of zeros; a continued one reads both. What a run read is merged in by writing the
// sectors into the image, flushing it, and only then replacing the map file that claims them,
// so the image and its map file agree at every moment.
//
// A rescue started anew (--force) over an OUT that is there builds in OUT.partial beside it (beside
// the file a symbolic link OUT names, which is the file replaced, so the link is kept) and
// replaces OUT and OUT.map only once a run that was not stopped has read a sector: until then
// OUT and OUT.map stay byte for byte as they were, whatever ends the run (no disk, a stop
// signal, SIGKILL).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/image_kind.h"
#include "disk/map_file.h"
#include "disk/sector_source.h"

namespace sx::batch {

struct RescueFile {
  std::string out;                  // OUT, as given
  std::string outFile;              // the file OUT names (a symbolic link's target)
  std::string path;                 // the image the rescue builds: OUT, or OUT.partial
  std::string mapPath;              // its map file
  bool raw = false;                 // a raw image, else a saved image (ImageKindOf)
  bool continued = false;           // OUT and its map file were there before this run
  bool replaces = false;            // built in OUT.partial, to replace the OUT that is there
  std::vector<std::uint8_t> bytes;  // the whole disk as the image holds it
  disk::SectorStates states{};      // what the map file has
  std::string mapText;              // the map file's text, as last written
};

// The kind of image file a terminal command writes or reads at `path`: `format` when given
// (--format raw|sav), else a saved image when the name ends in ".sav" (any case), a raw image
// otherwise. The one decision for every command that takes an image.
disk::ImageKind ImageKindOf(const std::string& path, std::optional<disk::ImageKind> format);

// Opens OUT for a rescue, an image of `kind`: continues it when OUT and its map file are both
// there; starts anew (a map file claiming nothing, then an image of zeros) when OUT is not
// there, or in OUT.partial when `force` is given over an OUT that is there. Nothing, with the
// reason in `refusal`, when OUT is there without a usable map file or is of the other kind (and
// no `force`), or when a file cannot be read or written (a new image that found no room is
// removed again).
// The disk is of `geometry`: a continued OUT must hold a disk of it (a saved image holds a
// 1.44 MB disk).
std::optional<RescueFile> OpenRescue(const std::string& path, disk::ImageKind kind, bool force,
                                     const disk::Geometry& geometry, std::string& refusal);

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

// Merges a run into the rescue's image: sectors the run read good and OUT does not have are written
// into it and flushed; then the map file (the best of both) replaces the old one, finished once no
// sector is left not read. False, with the reason, when a write failed; OUT and its map file
// then still agree.
bool MergeRun(RescueFile& rescue, const RunResult& run, std::int64_t currentPos,
              std::string& error);

// Where a rescue's work is once its run has ended.
enum class RescueEnd {
  kInPlace,    // in OUT, which the run continued or made
  kReplaced,   // the rescue started anew read something: it is OUT now
  kKept,       // started anew and stopped: OUT as it was, the work in OUT.partial
  kDiscarded,  // started anew and nothing read: OUT as it was, OUT.partial removed
  kFailed,     // OUT could not be replaced (`error` says why and where the work is)
};
// Ends a run of a rescue started anew over an OUT that is there: it replaces OUT and OUT.map
// (the map file removed, the image renamed, the new map file written, each flushed with the
// directory) when the run read at least one sector and was not `stopped`. A rescue that
// replaced OUT or was made as OUT is OUT's from then on.
RescueEnd FinishRun(RescueFile& rescue, bool stopped, std::string& error);

// "PATH with its map file PATH.map": where the work of the rescue is.
std::string WorkText(const RescueFile& rescue);

// Empty when the file system holding `path` has the `needed` bytes free that a run needed
// beside it; else "no room for the rescue beside PATH: the run needed N KiB there, M KiB are
// free", and, when `continueNeeds` bytes are less, "(a continue needs K KiB)".
std::string RoomShortfall(const std::string& path, std::int64_t needed, std::int64_t continueNeeds);

}  // namespace sx::batch
