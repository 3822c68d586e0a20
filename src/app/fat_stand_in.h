#pragma once
// A FAT sector the save could not read whose twin (the same offset in the other copy) stood in:
// OUT holds the twin's bytes there, so the image mounts, while its map file keeps calling the
// sector unreadable and the report names it.
#include <cstdint>
#include <string>
#include <vector>

#include "app/rescue_file.h"
#include "disk/layout.h"

namespace sx::batch {

// "FAT 1 sector 5 unreadable; its twin in FAT 2 stands in": the copy and the sector's place in
// it, counted from 1. Empty when `sector` is no FAT sector of a layout with two copies.
std::string StandInText(const disk::Layout& layout, int sector);

// Writes the bytes a run's image holds for each of `sectors` (the stand-ins, and the sectors
// whose failed reads handed bytes over) into OUT where OUT has not read it, and flushes OUT. The
// map file is not touched: it claims none of them. False when a write failed.
bool PutStandIns(RescueFile& rescue, const std::vector<int>& sectors,
                 const std::vector<std::uint8_t>& runBytes);

}  // namespace sx::batch
