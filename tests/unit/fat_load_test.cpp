// The FAT load of the disk layer on the simulated drive: where the layout comes from, which copy
// the FAT came from, when the caller is asked about the second copy, and what the map holds.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "disk/backends/sim_drive.h"
#include "disk/boot_sector.h"
#include "disk/fat.h"
#include "disk/fat_load.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

using Kind = LayoutSource::Kind;

class FatLoadOnSim : public ::testing::Test {
 protected:
  void SetUp() override { FreshDisk(); }
  // A new drive with the standard boot sector and two FAT copies, and a stale map.
  void FreshDisk() {
    auto made = SimulatedDrive::Blank(platform);
    sim = made.get();
    bench.disk.Attach(std::move(made));
    // The standard boot sector; the copies differ in their third sector (disk sectors 4, 13).
    const BootSector boot = BuildBootSector(0x12345678u);
    std::memcpy(sim->MutableDisk().data(), boot.data(), boot.size());
    PutFatCopy(2, {{34, 4087}, {800, 0}});
    PutFatCopy(11, {{34, 4087}, {800, 4087}});
    // A map and a buffer left from another disk: every entry of the map must be replaced.
    Layout other = kStandardLayout;
    other.fatCount = 1;
    bench.state.DiskLayout = other;
    bench.state.SectorArea.fill(SectorAreaCode::kMarkedBad);
    bench.state.SectorTest.fill(SectorTestCode::kFailed);
    bench.state.SectorBuffer.fill(0);
  }
  void PutFatCopy(int firstSector, const std::vector<std::pair<int, int>>& entries) {
    PerSector<int> fat{};
    for (auto [s, v] : entries)
      fat[s] = v;
    const FatImage image = PackFat(fat);
    std::memcpy(sim->MutableDisk().data() + (firstSector - 1) * 512, image.data(), image.size());
  }
  testing::FakePlatform platform;
  testing::DiskBench bench{platform};
  SimulatedDrive* sim = nullptr;
};

TEST_F(FatLoadOnSim, SaysWhichCopyTheFatCameFrom) {
  struct Case {
    const char* what;
    const char* faults;
    Kind source;
    bool answer;  // to the second-copy offer
    bool asked, layoutFound, firstComplete, secondRead, complete;
    // What the map says of sector 800 (none: what a failed read left).
    std::optional<SectorAreaCode> area800;
  };
  constexpr auto kFree = SectorAreaCode::kFree, kUsed = SectorAreaCode::kUsed,
                 kMarkedBad = SectorAreaCode::kMarkedBad;
  const Case cases[] = {
      // The second copy's bad mark counts: a cluster marked in either copy is bad.
      {"first copy good", "", Kind::kReadBootSector, true, false, true, true, false, true,
       kMarkedBad},
      {"first bad, second good", "bad 4", Kind::kReadBootSector, true, true, true, false, true,
       true, kMarkedBad},
      {"first bad, offer refused", "bad 4", Kind::kReadBootSector, false, true, true, false, false,
       false, kFree},
      {"both copies bad", "bad 4\nbad 13", Kind::kReadBootSector, true, true, true, false, true,
       false, std::nullopt},
      {"boot sector unreadable", "bad 1", Kind::kReadBootSector, true, false, false, false, false,
       false, kUsed},
      {"no layout from the check", "", Kind::kNone, true, false, false, false, false, false, kUsed},
      {"the map's layout kept", "bad 4", Kind::kMap, true, false, true, false, false, false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    FreshDisk();
    sim->SetFaultPlan(std::get<FaultPlan>(ParseFaultPlan(c.faults)));
    int asked = 0;
    const FatLoad load = LoadFat(bench.io, bench.state, {c.source, {}}, [&] {
      ++asked;
      EXPECT_TRUE(bench.disk.IsOpen()) << c.what;
      return c.answer;
    });
    EXPECT_EQ(asked, c.asked ? 1 : 0) << c.what;
    EXPECT_EQ(load.layoutFound, c.layoutFound) << c.what;
    EXPECT_EQ(load.read.firstCopyComplete, c.firstComplete) << c.what;
    EXPECT_EQ(load.read.secondCopyRead, c.secondRead) << c.what;
    EXPECT_EQ(load.read.complete, c.complete) << c.what;
    // A disk without a layout has no FAT to miss.
    EXPECT_EQ(load.Complete(), c.complete || !c.layoutFound) << c.what;
    EXPECT_EQ(bench.state.DiskLayout.has_value(), c.layoutFound) << c.what;
    EXPECT_FALSE(bench.disk.IsOpen()) << c.what;
    if (c.area800) {
      EXPECT_EQ(bench.state.SectorArea[800], *c.area800) << c.what;
    }
    // The boot sector's layout replaces the map's stale one (a single FAT copy: no offer).
    const bool standard = bench.state.DiskLayout == kStandardLayout;
    EXPECT_EQ(standard, c.layoutFound && c.source != Kind::kMap) << c.what;
    if (standard || !c.layoutFound) {
      EXPECT_EQ(bench.state.SectorArea[34],
                c.layoutFound ? SectorAreaCode::kMarkedBad : SectorAreaCode::kUsed)
          << c.what;
    }
    EXPECT_EQ(bench.state.SectorTest[800], SectorTestCode::kNotTested) << c.what;
    EXPECT_EQ(bench.state.SectorFat[1], c.layoutFound ? 1 : kAllDataEntry) << c.what;
  }
  EXPECT_TRUE(platform.Messages().empty());
}

TEST_F(FatLoadOnSim, TakesTheLayoutItIsGivenOrKeepsTheMaps) {
  // A boot sector already read: the disk's own is not read again.
  const BootSector boot = BuildBootSector(1u);
  const FatLoad given = LoadFat(bench.io, bench.state, {Kind::kBootSector, boot}, [] {
    ADD_FAILURE() << "nothing failed";
    return false;
  });
  EXPECT_TRUE(given.layoutFound);
  EXPECT_TRUE(given.Complete());
  EXPECT_EQ(bench.state.DiskLayout, kStandardLayout);
  // The first copy in one read, the second (compared with it) in one read a track side.
  EXPECT_EQ(sim->RequestCount(), 3);
  EXPECT_EQ(bench.state.SectorArea[34], SectorAreaCode::kMarkedBad);

  // Without a source the map's own layout stays, here none: all data, nothing read.
  FreshDisk();
  bench.state.DiskLayout.reset();
  const int before = sim->RequestCount();
  const FatLoad kept = LoadFat(bench.io, bench.state, {}, [] { return true; });
  EXPECT_FALSE(kept.layoutFound);
  EXPECT_TRUE(kept.Complete());
  EXPECT_EQ(sim->RequestCount(), before);
  EXPECT_EQ(bench.state.SectorArea[34], SectorAreaCode::kUsed);
}

TEST_F(FatLoadOnSim, JoinsTheCopiesAndSaysWhereTheyDiffer) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> first, second;  // entries by sector
    const char* faults;
    std::vector<int> differing;
    bool complete;
    int entry800;  // what the map holds for sector 800 (cluster 768)
  };
  const Case cases[] = {
      {"alike", {{800, 0xFFF}}, {{800, 0xFFF}}, "", {}, true, 0xFFF},
      {"a bad mark alone", {{800, 0}}, {{800, 4087}}, "", {}, true, 4087},
      // A chain the first copy lost is kept from the second: the cluster is in use.
      {"the first copy stale", {{800, 0}}, {{800, 0xFFF}}, "", {768}, true, 0xFFF},
      {"bad in the first, chained in the second",
       {{800, 4087}, {801, 0}},
       {{800, 801}, {801, 0xFFF}},
       "",
       {768, 769},
       true,
       801},
      {"the second copy stale", {{800, 0xFFF}}, {{800, 0}}, "", {768}, true, 0xFFF},
      // The second copy stands in for the first's unreadable sector 4 (entries 683..1023) only
      // where the copies agree elsewhere.
      {"a stand-in from a copy that agrees",
       {{800, 0xFFF}},
       {{800, 0xFFF}},
       "bad 4",
       {},
       true,
       0xFFF},
      {"a stand-in from a copy that differs elsewhere",
       {{800, 0xFFF}, {2000, 0xFFF}},
       {{800, 0xFFF}},
       "bad 4",
       {1968},
       false,
       0xFFF},
  };
  for (const Case& c : cases) {
    FreshDisk();
    PutFatCopy(2, c.first);
    PutFatCopy(11, c.second);
    sim->SetFaultPlan(std::get<FaultPlan>(ParseFaultPlan(c.faults)));
    const FatLoad load =
        LoadFat(bench.io, bench.state, {Kind::kReadBootSector, {}}, [] { return true; });
    EXPECT_EQ(load.read.differingClusters, c.differing) << c.what;
    EXPECT_EQ(load.read.complete, c.complete) << c.what;
    EXPECT_EQ(bench.state.SectorFat[800], c.entry800) << c.what;
    EXPECT_EQ(bench.state.SectorArea[800], AreaFromEntry(c.entry800)) << c.what;
  }
}

}  // namespace
}  // namespace sx::disk
