#include "engine/fat_twin.h"

#include "app/program.h"
#include "disk/bios.h"
#include "disk/sector_io.h"

namespace sx::engine {

int TakeFatSectorsFromTwins(Program& program, int track, int head, int sector, int count) {
  SharedState& s = program.state;
  for (int i = 0; i < count; ++i) {
    const int n = SectorNumber(track, head, sector + i);
    const int twin = FatTwinSector(n);
    if (twin == 0 || s.SectorHeld[n]) continue;
    if (!s.SectorHeld[twin]) {
      const int twinTrack = (twin - 1) / (kHeads * kSectorsPerSide);
      const int twinHead = (twin - 1) / kSectorsPerSide % kHeads;
      const int twinSector = (twin - 1) % kSectorsPerSide + 1;
      const int result =
          disk::SectorIo(program, disk::bios::kRead, 0, 1, twinTrack, twinHead, twinSector);
      if (result == disk::status::kDiskChanged) return result;
      if (result != disk::status::kOk) continue;  // both copies failed: the sector is lost
      HoldTransferData(s, twinTrack, twinHead, twinSector, 1);
    }
    SubstituteFatCopy(s, n);
  }
  return disk::status::kOk;
}

}  // namespace sx::engine
