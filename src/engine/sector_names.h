#pragma once
// What holds a sector, named from what the program already knows, with no device request: the
// file or directory whose bytes it holds (its short name), found by walking the directories of
// the held sectors, else the sector's area as the map legend names it. The walk is kept until a
// sector it read gives other bytes, so naming sectors again and again walks once.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disk/directory_walk.h"
#include "engine/shared_state.h"

namespace sx::engine {

// The legend's name of an area code ("BOOT", "FAT 1", ...); "" for a value outside 1..7.
std::string_view AreaName(int areaCode);

class SectorNames {
 public:
  // `mapFatKnown`: the map's FAT entries were read in full (see HeldSectorSource).
  std::string HolderName(const SharedState& state, bool mapFatKnown, int sector);
  // Directory walks made so far.
  int Walks() const { return walks_; }

 private:
  struct Known {
    std::optional<disk::DirectoryWalk> walk;  // nothing when the held boot sector is no FAT12's
    std::vector<int> owners;
    std::vector<std::pair<int, std::optional<disk::SectorBytes>>> sectorsRead;
  };
  // Walks again when any sector the last walk read answers otherwise now.
  const Known& Current(const SharedState& state, bool mapFatKnown);

  std::optional<Known> known_;
  int walks_ = 0;
};

}  // namespace sx::engine
