// RECOVER's load over arbitrary saved-image files: the input is the whole file, loaded onto a
// blank disk in the simulated drive as the RECOVER dispatcher does it (disk check, load, reload),
// every prompt answered with its default button. Whatever the file holds, the walk must end
// with a sane sector map, and sectors it did not write keep the blank disk's zeros.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "disk/backends/sim_drive.h"
#include "disk/image_file.h"
#include "disk/layout.h"
#include "engine/disk_check.h"
#include "engine/load_image.h"
#include "engine/recording.h"
#include "engine/shared_state.h"
#include "platform/headless/headless_platform.h"
#include "support.h"
#include "support/disk_bench.h"

namespace {

namespace engine = sx::engine;

constexpr std::size_t kSector = 512;

struct Fixture {
  sx::platform::HeadlessPlatform platform{0, sx::platform::LocalTime{}};
  sx::testing::DiskBench bench{platform};
  Fixture() { platform.SetAutoAnswer(true); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sx::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  sx::testing::DiskBench& bench = fixture.bench;
  const sx::fuzz::MemoryFile saved(std::span<const std::uint8_t>(data, size));

  auto drive = sx::disk::SimulatedDrive::Blank(fixture.platform);
  SX_FUZZ_CHECK(drive != nullptr);
  const sx::disk::SimulatedDrive* disk = drive.get();
  bench.disk.Attach(std::move(drive));
  bench.state.SavedFileName = saved.Path();
  bench.state.SectorHeld.fill(false);

  bench.state.ActiveOperation = engine::Mode::kRecover;
  engine::CheckDisk(bench.session);
  engine::LoadImageToDisk(bench.session);
  engine::ReloadDisk(bench.session);
  bench.state.ActiveOperation = engine::Mode::kNone;

  const engine::SharedState& s = bench.state;
  SX_FUZZ_CHECK(!bench.disk.IsOpen());
  for (int n = 1; n <= sx::disk::kGeometry1440.Sectors(); ++n) {
    SX_FUZZ_CHECK(s.SectorArea[n] >= engine::SectorAreaCode::kBoot &&
                  s.SectorArea[n] <= engine::SectorAreaCode::kMarkedBad);
    SX_FUZZ_CHECK(s.SectorFat[n] >= 0 && s.SectorFat[n] <= 0xFFF);
    SX_FUZZ_CHECK(s.SectorTest[n] >= engine::SectorTestCode::kNotTested &&
                  s.SectorTest[n] <= engine::SectorTestCode::kFailed);
  }
  // Only whole sectors of the file's data can have reached the disk, each in its own place:
  // past them (and on a disk the file could not be loaded onto) the data area stays zero.
  const std::span<const std::uint8_t> bytes = disk->Disk();
  const std::size_t fileSectors = size > static_cast<std::size_t>(sx::disk::kImageDataStart)
                                      ? (size - sx::disk::kImageDataStart) / kSector
                                      : 0;
  static const std::vector<std::uint8_t> kZeros(kSector, 0);
  // The system area is the image's own layout's when its boot sector declares one: a FAT copy
  // of another layout may lie far beyond the standard one.
  int firstData = engine::kFirstData;
  if (fileSectors >= 1) {
    const auto boot = std::span<const std::uint8_t>(data + sx::disk::kImageDataStart, kSector);
    if (const auto layout = sx::disk::ReadLayout(boot, sx::disk::kGeometry1440))
      firstData = layout->FirstDataSector();
  }
  const std::size_t firstUntouched =
      std::max<std::size_t>(fileSectors, static_cast<std::size_t>(firstData - 1));
  for (std::size_t i = firstUntouched;
       i < static_cast<std::size_t>(sx::disk::kGeometry1440.Sectors()); ++i)
    SX_FUZZ_CHECK(std::memcmp(bytes.data() + i * kSector, kZeros.data(), kSector) == 0);
  return 0;
}
