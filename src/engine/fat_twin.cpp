/*
 * Fills FAT sectors that are not held with the bytes of their twin in the other FAT copy, and
 * lists each one filled.
 */
#include "engine/fat_twin.h"

#include "disk/bios.h"
#include "disk/layout.h"
#include "disk/sector_io.h"
#include "engine/session.h"

namespace sx::engine {

Status TakeFatSectorsFromTwins(Session& session, int track, int head, int sector, int count,
                               bool readTwins) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  // A copy that disagrees with the other elsewhere may be stale here too.
  if (!session.engine.FatCopiesDifferAt.empty()) return disk::Status::kOk;
  for (int i = 0; i < count; ++i) {
    const int n = geometry.SectorNumberAt(track, head, sector + i);
    const int twin = FatTwinSector(s, n);
    // A twin of 0 leaves nothing to take, and a held sector keeps its own bytes.
    if (twin == 0 || s.SectorHeld[n]) continue;
    if (!s.SectorHeld[twin]) {
      if (!readTwins) continue;
      const disk::DiskPosition at = geometry.PositionOfSector(twin);
      const Status result = disk::SectorIo(session.io, disk::Op::kRead, at, 1);
      // The rest of the run is left untried; sectors substituted before this stay listed.
      if (result == disk::Status::kDiskChanged) return result;
      if (result != disk::Status::kOk) continue;  // both copies failed: the sector is lost
      // Held first, so the substitution below finds the twin in the memory copy on either path.
      HoldTransferData(s, at.track, at.head, at.sector, 1);
    }
    SubstituteFatCopy(s, n);
    session.engine.FatStandIns.push_back(n);
  }
  return disk::Status::kOk;
}

}  // namespace sx::engine
