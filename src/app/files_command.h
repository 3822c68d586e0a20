#pragma once
// `sectorix files DRIVE|IMAGE`: which files the sectors found bad or not read hit. An image is
// judged by its map file (a saved or raw image: `--map`, else the image's name with ".map");
// a drive is read once, the system area and then every sector of every file, with no retries.
#include <cstdio>

#include "app/batch_options.h"
#include "app/batch_report.h"
#include "disk/damage_report.h"
#include "disk/directory_walk.h"

namespace sx::batch {

// Which sectors hold what, as the report names it: a file's path, "BOOT SECTOR", "RESERVED",
// "FAT 1", "FAT 2", "ROOT DIRECTORY", or empty for free space.
std::string SectorHolderName(const disk::DirectoryWalk& walk, const std::vector<int>& owners,
                             int sectorNumber);

// The report's damage part (bad sectors, damaged files, notes) from a walk of the disk and the
// per-sector conditions of its rescue. `walk` is null when the disk has no FAT12 layout.
void AddDamage(Report& report, const disk::DirectoryWalk* walk,
               const disk::SectorConditions& conditions);

// AddDamage over a walk of what `source` holds, in the layout its boot sector declares (none
// when it declares no FAT12 layout or cannot be read).
void AddDamageOf(Report& report, disk::SectorSource& source,
                 const disk::SectorConditions& conditions);

// Runs the command: the summary on `out`, refusals on `err`. Returns the exit status: 0 nothing
// that holds data is hit, 2 the drive or a file cannot be used, 4 damage found.
int RunFilesCommand(const BatchOptions& options, std::FILE* out, std::FILE* err);

}  // namespace sx::batch
