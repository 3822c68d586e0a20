#pragma once
// `sectorix map MAP`: the picture of a map file (a grid on standard output, `--png FILE` drawn),
// with what the image beside it tells (its name without ".map"): the FAT's bad marks and areas
// where the map file says the FAT was read. A map file cannot tell which sectors took retries.
#include <cstdio>

#include "app/batch_options.h"
#include "app/batch_report.h"
#include "app/map_picture.h"

namespace sx::batch {

// The picture of MAP (or of IMAGE.map when the operand does not end in ".map"); with `quiet`
// only its legend and counts. `report` gets the map's counts and the sectors not read, with
// what they hit when the image is beside it. Exit status 0, or 2 when the map file cannot be
// used or the PNG cannot be written (the reason on `err`).
int RunMapCommand(const BatchOptions& options, std::FILE* out, std::FILE* err, Report& report);

// Prints the grid on `out` when `grid`, and writes the PNG when `png` is given: 0, or 2 when the
// PNG cannot be written (said on `err`).
int ShowMapPicture(const MapPicture& picture, bool grid, const std::optional<std::string>& png,
                   std::FILE* out, std::FILE* err);

}  // namespace sx::batch
