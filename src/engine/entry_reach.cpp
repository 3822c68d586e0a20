/*
 * Turns a disk's directory entries into a per-sector table of what they occupy, and uses that
 * table to keep bad marks off those sectors. The walk takes its bytes from whatever source it is
 * given: one overload uses held sectors alone, while marking uses a source that can also go to the
 * drive. The marking table stays in the session's EntriesReach, so later marks reuse it until it
 * is cleared there.
 */
#include "engine/entry_reach.h"

#include <algorithm>

#include "disk/bios.h"
#include "disk/directory_walk.h"
#include "disk/sector_io.h"
#include "engine/held_sector_source.h"
#include "engine/recording.h"
#include "engine/session.h"

namespace sx::engine {

namespace {

void ReachCluster(const disk::Layout& layout, int cluster, PerSector<bool>& reached) {
  const int first = layout.FirstSectorOfCluster(cluster);
  for (int n = first; n < first + layout.sectorsPerCluster && n <= layout.diskSectors; ++n)
    reached[n] = true;
}

// The held sectors (the map's FAT first), then the sectors read good since the disk check, then
// the drive, each sector asked of the drive once.
class KnownOrDriveSource final : public disk::SectorSource {
 public:
  // The map's FAT may answer for the disk's only while FatUnreadable is not set; otherwise the
  // held source is told not to rely on it.
  explicit KnownOrDriveSource(Session& session)
      : session_(session), held_(session.state, !session.engine.FatUnreadable) {}
  std::optional<disk::SectorBytes> Sector(int n) override {
    const disk::Geometry& geometry = session_.io.geometry;
    if (!geometry.HoldsSector(n)) return std::nullopt;
    if (std::optional<disk::SectorBytes> bytes = held_.Sector(n)) return bytes;
    const GoodReads& good = session_.engine.ReadSinceCheck;
    if (!good.Has(n)) {
      if (asked_[n]) return std::nullopt;
      // Set before the read, so a sector that fails is not tried again when the walk comes back to
      // it.
      asked_[n] = true;
      const disk::DiskPosition at = geometry.PositionOfSector(n);
      if (disk::SectorIo(session_.io, disk::Op::kRead, at, 1) != disk::Status::kOk)
        return std::nullopt;
      // Zeroed first, because only the geometry's sector size is copied and the array may be
      // longer.
      disk::SectorBytes bytes{};
      std::copy_n(session_.state.SectorBuffer.begin(), geometry.sectorBytes, bytes.begin());
      return bytes;
    }
    disk::SectorBytes bytes{};
    const std::span<const std::uint8_t> read = good.Bytes(n);
    std::copy_n(read.begin(), geometry.sectorBytes, bytes.begin());
    return bytes;
  }

 private:
  Session& session_;
  HeldSectorSource held_;
  PerSector<bool> asked_{};
};

}  // namespace

PerSector<bool> SectorsEntriesReach(const disk::Layout& layout, disk::SectorSource& source) {
  PerSector<bool> reached{};
  const disk::DirectoryWalk walk = disk::WalkDirectories(layout, source);
  const std::int64_t clusterBytes = std::int64_t{layout.sectorsPerCluster} * layout.sectorBytes;
  for (const disk::WalkedEntry& entry : walk.entries) {
    for (const int n : entry.sectors)
      reached[n] = true;
    // A complete chain already gave every sector, and a directory is left at what its chain gave.
    // Only files with a broken chain go on to the estimate by size.
    if (entry.directory || entry.chain == disk::ChainEnd::kComplete) continue;
    // Rounds up to whole clusters: with 1024-byte clusters, 2500 bytes give 3, so a file starting
    // at cluster 5 reaches 5, 6 and 7. Size 0 gives none.
    const std::int64_t clusters = (entry.size + clusterBytes - 1) / clusterBytes;
    for (std::int64_t k = 0; k < clusters; ++k) {
      const std::int64_t cluster = entry.firstCluster + k;
      // Data clusters are numbered from 2, so a first cluster of 0 or 1 adds nothing, and an
      // oversized file stops at the disk's last cluster.
      if (cluster < 2 || cluster > layout.LastCluster()) break;
      ReachCluster(layout, static_cast<int>(cluster), reached);
    }
  }
  return reached;
}

PerSector<bool> SectorsEntriesReach(const SharedState& state, bool mapFatKnown) {
  if (!state.DiskLayout) return {};
  HeldSectorSource source(state, mapFatKnown);
  return SectorsEntriesReach(*state.DiskLayout, source);
}

bool AnyReached(const disk::Geometry& geometry, const PerSector<bool>& reached, int track, int head,
                int sector, int count) {
  for (int i = 0; i < count; ++i)
    if (reached[geometry.SectorNumberAt(track, head, sector + i)]) return true;
  return false;
}

void MarkUnreachedBad(Session& session, const PerSector<bool>& reached, disk::DiskPosition at,
                      int count) {
  const disk::Geometry& geometry = session.io.geometry;
  for (int i = 0; i < count; ++i) {
    // Sectors are marked one at a time so that a reached one is passed over alone: from sector 4
    // with count 3 and 5 reached, 4 and 6 are still handed on.
    const disk::DiskPosition p{at.track, at.head, at.sector + i};
    if (!reached[geometry.SectorNumberAt(p)]) MarkTransferBad(session, p, 1);
  }
}

void MarkTransferBadUnlessReached(Session& session, disk::DiskPosition at, int count) {
  const disk::Geometry& geometry = session.io.geometry;
  const SharedState& s = session.state;
  bool anyFree = false;
  for (int i = 0; i < count && !anyFree; ++i)
    anyFree = s.SectorArea[geometry.SectorNumberAt(at) + i] == SectorAreaCode::kFree;
  // Without a free sector or a layout the entries are not consulted, which spares a walk that may
  // read the drive.
  if (!anyFree || !s.DiskLayout) return MarkTransferBad(session, at, count);
  std::optional<PerSector<bool>>& reached = session.engine.EntriesReach;
  if (!reached) {
    // Drive reads made during this walk land in the shared SectorBuffer, replacing what it held.
    KnownOrDriveSource source(session);
    reached = SectorsEntriesReach(*s.DiskLayout, source);
  }
  MarkUnreachedBad(session, *reached, at, count);
}

}  // namespace sx::engine
