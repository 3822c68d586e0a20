// FAT12 unpacking and classification over arbitrary bytes: the input is a FAT image (cut or
// padded with zeros to 4608 bytes). Every entry must be a 12-bit value, the system sectors must
// keep their fixed codes, packing must give the same table back, and every classification must
// be one of the seven area codes.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "disk/fat.h"
#include "engine/shared_state.h"
#include "support.h"

namespace {

namespace engine = sx::engine;
using sx::disk::kFatBytes;

constexpr int kLastPackedByte = 4273;  // holds the low nibble of cluster 2848's entry only

bool IsAreaCode(engine::SectorAreaCode code) {
  return code >= engine::SectorAreaCode::kBoot && code <= engine::SectorAreaCode::kMarkedBad;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto state = std::make_unique<engine::SharedState>();
  sx::disk::FatImage image{};
  std::copy_n(data, std::min<std::size_t>(size, kFatBytes), image.begin());

  engine::PerSector<int> fat{};
  sx::disk::UnpackFat(image, fat);
  for (int n = 1; n <= sx::disk::kGeometry1440.Sectors(); ++n) {
    SX_FUZZ_CHECK(fat[n] >= 0 && fat[n] <= 0xFFF);
    if (n < engine::kFirstData) {
      const auto system = sx::disk::SystemAreaCode(n);
      SX_FUZZ_CHECK(system && fat[n] == ToDigit(*system));
    }
  }

  // Packing gives the entries back byte for byte (the media bytes and the tail are fixed).
  const sx::disk::FatImage packed = sx::disk::PackFat(fat);
  SX_FUZZ_CHECK(packed[0] == 0xF0 && packed[1] == 0xFF && packed[2] == 0xFF);
  SX_FUZZ_CHECK(std::equal(image.begin() + 3, image.begin() + kLastPackedByte, packed.begin() + 3));
  SX_FUZZ_CHECK((image[kLastPackedByte] & 0x0F) == packed[kLastPackedByte]);
  SX_FUZZ_CHECK(std::all_of(packed.begin() + sx::disk::kFatPackedEnd, packed.end(),
                            [](std::uint8_t b) { return b == 0; }));
  engine::PerSector<int> again{};
  sx::disk::UnpackFat(packed, again);
  SX_FUZZ_CHECK(again == fat);

  // Classification of every sector from its entry, as a disk load does it.
  state->SectorFat = fat;
  int bad = 0, free = 0, used = 0;
  for (int track = 0; track < sx::disk::kGeometry1440.tracks; ++track)
    for (int head = 0; head < sx::disk::kGeometry1440.heads; ++head)
      for (int sector = 1; sector <= sx::disk::kGeometry1440.sectorsPerSide; ++sector) {
        const int n = sx::disk::kGeometry1440.SectorNumberAt(track, head, sector);
        const engine::SectorAreaCode code = sx::disk::ClassifySector(*state, track, head, sector);
        SX_FUZZ_CHECK(IsAreaCode(code));
        if (n < engine::kFirstData) {
          SX_FUZZ_CHECK(code == sx::disk::SystemAreaCode(n));
        } else {
          const engine::SectorAreaCode fromEntry = sx::disk::AreaFromEntry(fat[n]);
          // An entry equal to a system code is a link to that cluster: a used sector.
          SX_FUZZ_CHECK(code == fromEntry || (fromEntry == engine::SectorAreaCode::kUsed &&
                                              code == engine::SectorAreaCode::kUsed));
          SX_FUZZ_CHECK(code == engine::SectorAreaCode::kFree ||
                        code == engine::SectorAreaCode::kUsed ||
                        code == engine::SectorAreaCode::kMarkedBad);
        }
        state->SectorArea[n] = code;
        bad += code == engine::SectorAreaCode::kMarkedBad;
        free += code == engine::SectorAreaCode::kFree;
        used += code == engine::SectorAreaCode::kUsed;
      }
  SX_FUZZ_CHECK(bad + free + used == sx::disk::kStandardLayout.ClusterCount());

  const sx::disk::SpaceCounts counts = sx::disk::CountSpace(*state);
  SX_FUZZ_CHECK(counts.markedBad == bad && counts.dataSectors == free + used);
  SX_FUZZ_CHECK(counts.freeBytes == 512 * free);
  SX_FUZZ_CHECK(counts.freePercent >= 0 && counts.freePercent <= 100);
  return 0;
}
