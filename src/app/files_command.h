#pragma once
// `sectorix files DRIVE|IMAGE`: which files the sectors found bad or not read hit; with --list,
// the manifest of every file and directory (intact or damaged, with its SHA-256). An image is
// judged by its map file (a saved or raw image: `--map`, else the image's name with ".map");
// a drive is read once, the system area and then every sector of every file, with no retries.
#include <cstdio>
#include <functional>

#include "app/batch_options.h"
#include "app/batch_report.h"
#include "app/map_picture.h"
#include "disk/damage_report.h"
#include "disk/device_sector_source.h"
#include "disk/directory_walk.h"
#include "disk/drive_setup.h"

namespace sx::batch {

// Which sectors hold what, as the report names it: a file's path, "BOOT SECTOR", "RESERVED",
// "FAT 1", "FAT 2", "ROOT DIRECTORY", or empty for free space.
std::string SectorHolderName(const disk::DirectoryWalk& walk, const std::vector<int>& owners,
                             int sectorNumber);

// The report's damage part (bad sectors, damaged files, notes) from a walk of the disk and the
// per-sector conditions of its rescue. `walk` is null when the disk has no FAT12 layout.
// `otherCopies`: walks along the chains of the other FAT copies where the copies differ
// (`differing` the clusters where they do); their damaged files are named too. `possible`: the
// unreadable sectors are those of failed transfers not narrowed down, so what they hit is only
// possibly lost.
void AddDamage(Report& report, const disk::DirectoryWalk* walk,
               const disk::SectorConditions& conditions,
               const std::vector<disk::DirectoryWalk>& otherCopies = {},
               const std::vector<int>& differing = {}, bool possible = false);

// AddDamage over a walk of what `source` holds, in the layout its boot sector declares (none
// when it declares no FAT12 layout or cannot be read). With `contents`, the report also lists
// every file and directory, each file hashed over the bytes `contents` gives.
void AddDamageOf(Report& report, disk::SectorSource& source,
                 const disk::SectorConditions& conditions, disk::SectorSource* contents = nullptr,
                 bool possible = false);

// The sectors the conditions call anything but read, each with its status and no holder: the
// report of a map file without its image.
void AddMapSectors(Report& report, const disk::SectorConditions& conditions);

// The report's counts of the conditions: read (good), unreadable, not read.
void CountConditions(Report& report, const disk::SectorConditions& conditions);

// True when the DRIVE operand is an image file judged by its map file: a regular file, and
// neither --demo, --sim nor --volume given.
bool FilesOfImageFile(const disk::DriveChoice& drive);

// The report of an image judged by its map file, the image locked as scan and save lock it.
// Returns the exit status: 0 nothing that holds data is hit, 4 damage found, 2 the image or its
// map file cannot be used (the reason printed on `err`, the report left unfinished).
// `picture`, when given, gets the map file's states and the image's FAT areas.
int ListImageFiles(const BatchOptions& options, Report& report, std::FILE* err,
                   MapPicture* picture = nullptr);

// The report of a drive read once through `drive` (open): the system area, then every sector
// of every file, with no retries; with `listFiles`, every file and directory listed too.
// `stopped` is asked before each read; false when it said stop (nothing more is read and the
// report is left unfinished). `picture`, when given, gets what each sector's read gave and the
// disk's FAT areas.
bool ListDriveFiles(Report& report, disk::DeviceSectorSource& drive,
                    const std::function<bool()>& stopped, bool listFiles,
                    MapPicture* picture = nullptr);

// The exit status of a finished report: 0 nothing that holds data is hit, 4 damage found.
int FilesStatus(const Report& report);

}  // namespace sx::batch
