/*
 * Names the holder of a sector by looking it up in a cached directory walk, with the sector's map
 * area as the fallback. HolderName gets the walk from Current, which first checks it against the
 * state passed in and rebuilds it if it no longer matches. Layout, walk, owners and the log of
 * sectors read are replaced together, so a lookup does not mix two states of the disk.
 */
#include "engine/sector_names.h"

#include "disk/sector_holder.h"
#include "engine/held_sector_source.h"

namespace sx::engine {

namespace {

// Passes every request on and writes down what it answered.
class RecordingSource final : public disk::SectorSource {
 public:
  using Log = std::vector<std::pair<int, std::optional<disk::SectorBytes>>>;
  RecordingSource(disk::SectorSource& inner, Log& log) : inner_(inner), log_(log) {}
  std::optional<disk::SectorBytes> Sector(int sectorNumber) override {
    std::optional<disk::SectorBytes> bytes = inner_.Sector(sectorNumber);
    // Empty answers are logged too, so a sector that was missing during the walk and is held later
    // counts as a change.
    log_.emplace_back(sectorNumber, bytes);
    return bytes;
  }

 private:
  disk::SectorSource& inner_;
  Log& log_;
};

}  // namespace

std::string_view AreaName(SectorAreaCode areaCode) {
  switch (areaCode) {
    case SectorAreaCode::kBoot:
      return "BOOT";
    case SectorAreaCode::kFat1:
      return "FAT 1";
    case SectorAreaCode::kFat2:
      return "FAT 2";
    case SectorAreaCode::kRoot:
      return "ROOT";
    case SectorAreaCode::kUsed:
      return "USED";
    case SectorAreaCode::kFree:
      return "FREE";
    case SectorAreaCode::kMarkedBad:
      return "BAD";
    default:
      return "";
  }
}

const SectorNames::Known& SectorNames::Current(const SharedState& state, bool mapFatKnown) {
  HeldSectorSource source(state, mapFatKnown);
  if (known_ && known_->layout == state.DiskLayout) {
    bool same = true;
    // Without a layout the log is empty, so that result stands until a layout appears.
    for (const auto& [sector, bytes] : known_->sectorsRead) {
      if (source.Sector(sector) != bytes) {
        same = false;
        break;
      }
    }
    if (same) return *known_;
  }
  Known fresh;
  fresh.layout = state.DiskLayout;
  RecordingSource recording(source, fresh.sectorsRead);
  if (fresh.layout) {
    fresh.walk = disk::WalkDirectories(*fresh.layout, recording);
    fresh.owners = disk::SectorOwners(*fresh.walk);
  }
  ++walks_;
  // Replaces what earlier returned references point to, so a caller must not keep one across
  // calls.
  known_ = std::move(fresh);
  return *known_;
}

std::string SectorNames::HolderName(const SharedState& state, bool mapFatKnown, int sector) {
  const disk::Geometry& geometry = state.geometry;
  const Known& known = Current(state, mapFatKnown);
  if (known.walk) {
    const disk::SectorHolder holder = disk::HolderOf(*known.walk, known.owners, sector);
    if (holder.kind == disk::SectorHolder::Kind::kEntry)
      return known.walk->entries[static_cast<std::size_t>(holder.entry)].shortName;
  }
  // Sectors count from 1; this check keeps the SectorArea lookup within the disk.
  if (sector < 1 || sector > geometry.Sectors()) return "";
  return std::string(AreaName(state.SectorArea[sector]));
}

}  // namespace sx::engine
