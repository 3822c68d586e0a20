#include "engine/fat_twin.h"

#include "app/program.h"
#include "disk/bios.h"
#include "disk/layout.h"
#include "disk/sector_io.h"

namespace sx::engine {

int TakeFatSectorsFromTwins(Program& program, int track, int head, int sector, int count) {
  SharedState& s = program.state;
  for (int i = 0; i < count; ++i) {
    const int n = SectorNumber(track, head, sector + i);
    const int twin = FatTwinSector(s, n);
    if (twin == 0 || s.SectorHeld[n]) continue;
    if (!s.SectorHeld[twin]) {
      const disk::DiskPosition at = disk::PositionOfSector(twin);
      const int result =
          disk::SectorIo(program, disk::bios::kRead, 0, 1, at.track, at.head, at.sector);
      if (result == disk::status::kDiskChanged) return result;
      if (result != disk::status::kOk) continue;  // both copies failed: the sector is lost
      HoldTransferData(s, at.track, at.head, at.sector, 1);
    }
    SubstituteFatCopy(s, n);
  }
  return disk::status::kOk;
}

}  // namespace sx::engine
