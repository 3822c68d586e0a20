#pragma once
// What holds a sector, named from what the program already knows, with no device request: the
// file or directory whose bytes it holds (its short name), found by walking the directories of
// the held sectors in the map's layout, else the sector's area as the map legend names it. The
// walk is kept until the layout changes or a sector it read gives other bytes, so naming
// sectors again and again walks once.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disk/directory_walk.h"
#include "engine/shared_state.h"

namespace sx::engine {

// The legend's name of an area code ("BOOT", "FAT 1", ...); "" for a value outside 1..7.
std::string_view AreaName(SectorAreaCode areaCode);

class SectorNames {
 public:
  // `mapFatKnown`: the map's FAT entries were read in full (see HeldSectorSource).
  std::string HolderName(const SharedState& state, bool mapFatKnown, int sector);
  // Directory walks made so far.
  int Walks() const { return walks_; }

 private:
  struct Known {
    std::optional<disk::Layout> layout;       // the map's, nothing for a disk without a FAT12
    std::optional<disk::DirectoryWalk> walk;  // walked when there is a layout
    std::vector<int> owners;
    std::vector<std::pair<int, std::optional<disk::SectorBytes>>> sectorsRead;
  };
  // Walks again when the map's layout changed or a sector the last walk read answers otherwise.
  const Known& Current(const SharedState& state, bool mapFatKnown);

  std::optional<Known> known_;
  int walks_ = 0;
};

}  // namespace sx::engine
