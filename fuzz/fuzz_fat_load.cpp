// Loading the FAT of a disk in the simulated drive: the input's first three bytes choose the
// faults of the FAT sectors (bad or weak, FAT1 and FAT2 each), no disk and a disk change; the
// rest is the disk from sector 2 on (FAT1, FAT2, root, data), padded with zeros. The FAT2
// prompt is answered with its default button. Afterwards the map must be a valid map of the
// fixed layout, drawn from the FAT copies that could be read.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "disk/backends/fault_plan.h"
#include "disk/backends/sim_drive.h"
#include "disk/fat.h"
#include "engine/fat_access.h"
#include "engine/shared_state.h"
#include "platform/headless/headless_platform.h"
#include "support.h"
#include "support/disk_bench.h"

namespace {

namespace engine = sx::engine;

constexpr std::size_t kFlagBytes = 3;
constexpr std::size_t kSector = 512;

struct Fixture {
  sx::platform::HeadlessPlatform platform{0, sx::platform::LocalTime{}};
  sx::testing::DiskBench bench{platform};
  Fixture() { platform.SetAutoAnswer(true); }
};

// Faults of the 18 FAT sectors 2..19 from bits 0..17, `weak` turning them into weak sectors
// that fail one attempt.
sx::disk::FaultPlan PlanFrom(std::uint32_t bits) {
  sx::disk::FaultPlan plan;
  const bool weak = bits & (1u << 18);
  for (int n = engine::kFirstFat1; n <= engine::kLastFat2; ++n) {
    if (!(bits & (1u << (n - engine::kFirstFat1)))) continue;
    sx::disk::SectorFault fault;
    fault.failRead = fault.failVerify = true;
    if (weak) fault.weakCount = 1;
    plan.sectors[n] = fault;
  }
  plan.nodisk = bits & (1u << 19);
  if (bits & (1u << 20)) plan.changeAfter = 1;
  return plan;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sx::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  sx::testing::DiskBench& bench = fixture.bench;
  if (size < kFlagBytes) return -1;
  const std::uint32_t bits = data[0] | data[1] << 8 | data[2] << 16;

  std::vector<std::uint8_t> disk(sx::disk::kGeometry1440.Bytes(), 0);
  std::copy_n(data + kFlagBytes, std::min(size - kFlagBytes, disk.size() - kSector),
              disk.begin() + kSector);
  sx::disk::FatImage fat1{}, fat2{};
  std::copy_n(disk.begin() + kSector, fat1.size(), fat1.begin());
  std::copy_n(disk.begin() + 10 * kSector, fat2.size(), fat2.begin());
  auto drive = sx::disk::SimulatedDrive::FromImageBytes(fixture.platform, std::move(disk));
  SX_FUZZ_CHECK(drive != nullptr);
  drive->SetFaultPlan(PlanFrom(bits));
  bench.disk.Attach(std::move(drive));
  // Whatever the last input left must be overwritten for every sector.
  bench.state.SectorArea.fill(static_cast<engine::SectorAreaCode>(0xFF));
  bench.state.SectorFat.fill(-1);
  bench.state.SectorTest.fill(static_cast<engine::SectorTestCode>(0xFF));

  const bool complete = sx::engine::LoadFatAndClassify(bench.session);
  const engine::SharedState& state = bench.state;
  SX_FUZZ_CHECK(bench.engine.FatUnreadable == !complete);
  SX_FUZZ_CHECK(!bench.disk.IsOpen());
  for (int n = 1; n <= sx::disk::kGeometry1440.Sectors(); ++n) {
    SX_FUZZ_CHECK(state.SectorTest[n] == engine::SectorTestCode::kNotTested);
    if (n < engine::kFirstData) {
      SX_FUZZ_CHECK(state.SectorArea[n] == sx::disk::SystemAreaCode(n));
      SX_FUZZ_CHECK(state.SectorFat[n] == ToDigit(state.SectorArea[n]));
    } else {
      SX_FUZZ_CHECK(state.SectorFat[n] >= 0 && state.SectorFat[n] <= 0xFFF);
      SX_FUZZ_CHECK(state.SectorArea[n] == sx::disk::AreaFromEntry(state.SectorFat[n]));
    }
  }

  // A disk whose first FAT reads in one go keeps every entry in use of that FAT; with the
  // second copy read too, a cluster takes the second's entry where that one is in use and the
  // first's is not, else a bad mark of either, and the copies are said to differ exactly where
  // their entries differ in more than a bad mark.
  const bool fat1Clean = (bits & 0x1FF) == 0 && !(bits & (1u << 19)) && !(bits & (1u << 20));
  if (fat1Clean) {
    SX_FUZZ_CHECK(complete);
    engine::PerSector<int> first{}, second{};
    sx::disk::UnpackFat(fat1, first);
    sx::disk::UnpackFat(fat2, second);
    const auto inUse = [](int e) { return e != 0 && !sx::disk::IsBadEntry(e); };
    const bool fat2Clean = (bits & 0x3FE00) == 0;
    bool differ = false;
    for (int n = engine::kFirstData; n <= sx::disk::kGeometry1440.Sectors(); ++n) {
      const int a = first[n], b = second[n], got = state.SectorFat[n];
      if (inUse(a) || !fat2Clean) {
        if (inUse(a)) SX_FUZZ_CHECK(got == a);
        continue;
      }
      const int expected = inUse(b) ? b : sx::disk::IsBadEntry(a) ? a : b;
      SX_FUZZ_CHECK(got == expected);
    }
    for (int n = engine::kFirstData; n <= sx::disk::kGeometry1440.Sectors() && fat2Clean; ++n) {
      const int a = first[n], b = second[n];
      if (a != b && !(a == 0 && sx::disk::IsBadEntry(b)) && !(b == 0 && sx::disk::IsBadEntry(a)))
        differ = true;
    }
    if (fat2Clean) SX_FUZZ_CHECK(bench.engine.FatCopiesDifferAt.empty() == !differ);
  }
  // Without a disk nothing can be read.
  if (bits & (1u << 19)) SX_FUZZ_CHECK(!complete);
  return 0;
}
