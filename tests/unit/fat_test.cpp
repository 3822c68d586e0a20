#include <gtest/gtest.h>

#include <cstring>

#include "disk/backends/sim_drive.h"
#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/fat_access.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

using platform::MessageResult;

TEST(FatPacking, RoundTripOverOddAndEvenEntries) {
  engine::PerSector<int> fat{};
  std::uint32_t seed = 12345;
  for (int s = 34; s <= 2880; ++s) {
    // Unsigned 32-bit arithmetic wraps, so the sequence is the same on every run and a failing
    // entry can be reproduced. The shift below drops the low bits, which repeat on short cycles in
    // this kind of generator.
    seed = seed * 1103515245u + 12345u;
    fat[s] = static_cast<int>((seed >> 8) % 4096);
  }
  fat[34] = 4095;  // every bit of an even entry
  fat[35] = 4095;  // and of an odd one
  fat[2880] = 4088;
  const FatImage image = PackFat(fat);
  EXPECT_EQ(image[0], 0xF0);
  EXPECT_EQ(image[1], 0xFF);
  EXPECT_EQ(image[2], 0xFF);
  // Two entries share three bytes. Entry 2848 starts at byte 2848 * 3 / 2 = 4272 and needs only
  // the low half of byte 4273, so the high half must stay zero.
  EXPECT_EQ(image[4273] >> 4, 0);  // entry 2848 has no partner
  for (int i = kFatPackedEnd; i < kFatBytes; ++i)
    ASSERT_EQ(image[i], 0) << i;
  engine::PerSector<int> back{};
  UnpackFat(image, back);
  for (int s = 34; s <= 2880; ++s)
    ASSERT_EQ(back[s], fat[s]) << s;
  // The input left sectors 1 to 33 at zero, so these values cannot come from the image: UnpackFat
  // fills in the area codes of the system sectors itself.
  for (int n : {1, 2, 10, 11, 19, 20, 33}) {
    const std::optional<SectorAreaCode> code = SystemAreaCode(n);
    ASSERT_TRUE(code) << n;
    EXPECT_EQ(back[n], ToDigit(*code)) << n;
  }
}

TEST(FatPacking, KnownBytesAndAStaleBuffer) {
  engine::SharedState state;
  // Sector 34 is entry 2 and sector 35 is entry 3, which share bytes 3 to 5. 4087 is 0xFF7: its
  // low byte F7 goes first, then its top digit F joins the low digit of 3 as 3F, and the rest of 3
  // gives 00.
  state.SectorFat[34] = 4087;
  state.SectorFat[35] = 3;
  state.SectorBuffer.fill(0xEE);
  BuildFatImage(state, state.SectorBuffer);
  EXPECT_EQ(state.SectorBuffer[3], 0xF7);
  EXPECT_EQ(state.SectorBuffer[4], 0x3F);
  EXPECT_EQ(state.SectorBuffer[5], 0x00);
  for (int i = kFatPackedEnd; i < kFatBytes; ++i)
    ASSERT_EQ(state.SectorBuffer[i], 0) << i;
  EXPECT_EQ(state.SectorBuffer[kFatBytes], 0xEE);  // nothing past the image
}

TEST(FatAreas, EntryAndSectorClassification) {
  constexpr auto kFree = SectorAreaCode::kFree, kUsed = SectorAreaCode::kUsed,
                 kMarkedBad = SectorAreaCode::kMarkedBad;
  const std::pair<int, SectorAreaCode> entries[] = {
      {0, kFree},         {1, kUsed},    {4079, kUsed}, {4080, kMarkedBad},
      {4087, kMarkedBad}, {4088, kUsed}, {4095, kUsed}};
  for (auto [entry, area] : entries)
    EXPECT_EQ(AreaFromEntry(entry), area) << entry;

  engine::SharedState state;
  struct Case {
    int n, fat;
    SectorAreaCode area;
  };
  const Case cases[] = {{12, 2, SectorAreaCode::kFat2},
                        {40, 2, kUsed},
                        {1, 5, kUsed},
                        {1, 1, SectorAreaCode::kBoot},
                        {5, 5, SectorAreaCode::kFat1},
                        {25, 6, SectorAreaCode::kRoot},
                        {34, 6, kUsed},
                        {40, 0, kFree},
                        {40, 4080, kMarkedBad},
                        {40, 4094, kUsed},
                        {15, 3, kUsed},
                        {15, 0, kFree}};
  for (const Case& c : cases) {
    const int track = (c.n - 1) / 36, head = (c.n - 1) / 18 % 2, sector = (c.n - 1) % 18 + 1;
    state.SectorFat[c.n] = c.fat;
    EXPECT_EQ(ClassifySector(state, track, head, sector), c.area) << c.n << " " << c.fat;
  }
}

TEST(FatAreas, CountSpace) {
  engine::SharedState state;
  ResetSectorMap(state);
  SpaceCounts c = CountSpace(state);
  EXPECT_EQ(c.markedBad, 0);
  EXPECT_EQ(c.dataSectors, 2847);
  EXPECT_EQ(c.freeBytes, 1457664);
  EXPECT_EQ(c.freePercent, 100);
  for (auto [free, percent] : {std::pair{1, 0}, {28, 0}, {29, 1}}) {
    for (int n = 34; n <= 2880; ++n)
      state.SectorArea[n] = n < 34 + free ? SectorAreaCode::kFree : SectorAreaCode::kMarkedBad;
    c = CountSpace(state);
    EXPECT_EQ(c.freePercent, percent) << free;
    EXPECT_EQ(c.markedBad, 2847 - free);
    EXPECT_EQ(c.dataSectors, free);
  }
}

class FatOnSim : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = SimulatedDrive::Blank(platform);
    // Ownership moves to the bench's disk on the next line, so the raw pointer has to be taken
    // first. It is valid only while that drive stays attached.
    sim = made.get();
    bench.disk.Attach(std::move(made));
  }
  void PutFatSector(int n, const std::vector<std::pair<int, int>>& entries) {
    // Writes data-sector entries (sector, value) into the FAT copy at disk sector n.. (9 sectors).
    engine::PerSector<int> fat{};
    for (auto [s, v] : entries)
      fat[s] = v;
    const FatImage image = PackFat(fat);
    // Sector numbers start at 1, hence n - 1: copy 2 begins at byte 512 and copy 11 at byte 5120.
    // The whole image is copied, so entries not listed become zero.
    std::memcpy(sim->MutableDisk().data() + (n - 1) * 512, image.data(), image.size());
  }
  void Plan(const std::string& text) {
    sim->SetFaultPlan(std::get<FaultPlan>(ParseFaultPlan(text)));
  }
  testing::FakePlatform platform;
  testing::DiskBench bench{platform};
  SimulatedDrive* sim = nullptr;
};

TEST_F(FatOnSim, LoadClassifiesFromTheFirstCopy) {
  PutFatSector(2, {{34, 35}, {35, 4095}, {36, 4087}, {2880, 4080}});
  bench.state.SectorTest[50] = SectorTestCode::kFailed;
  EXPECT_TRUE(engine::LoadFatAndClassify(bench.session));
  EXPECT_FALSE(bench.disk.IsOpen());
  const auto& s = bench.state;
  EXPECT_EQ(s.SectorArea[34], SectorAreaCode::kUsed);
  EXPECT_EQ(s.SectorArea[35], SectorAreaCode::kUsed);
  EXPECT_EQ(s.SectorArea[36], SectorAreaCode::kMarkedBad);
  EXPECT_EQ(s.SectorArea[37], SectorAreaCode::kFree);
  EXPECT_EQ(s.SectorFat[2880], 4080);
  EXPECT_EQ(s.SectorArea[2880], SectorAreaCode::kMarkedBad);
  EXPECT_EQ(s.SectorArea[1], SectorAreaCode::kBoot);
  EXPECT_EQ(s.SectorFat[15], 2);
  EXPECT_EQ(s.SectorArea[33], SectorAreaCode::kRoot);
  EXPECT_EQ(s.SectorTest[50], SectorTestCode::kNotTested);
  EXPECT_TRUE(platform.Messages().empty());
}

TEST_F(FatOnSim, LoopingAndOutOfRangeEntriesAreOnlyClassified) {
  // Entries that point at themselves, past the last cluster, at system sectors.
  std::vector<std::pair<int, int>> entries;
  // Every third sector points at itself, as 36 does with entry 4. The others get 2849 to 3848,
  // past the last entry but below the bad range, so they still count as used.
  for (int s = 34; s <= 2880; ++s)
    entries.push_back({s, s % 3 == 0 ? s - 32 : 2849 + s % 1000});
  PutFatSector(2, entries);
  // Fills the unused tail of the first copy with ones, to show that bytes after the last entry do
  // not leak into the map.
  std::memset(sim->MutableDisk().data() + 512 + kFatPackedEnd, 0xFF, kFatBytes - kFatPackedEnd);
  EXPECT_TRUE(engine::LoadFatAndClassify(bench.session));
  for (int s = 34; s <= 2880; ++s) {
    ASSERT_GE(bench.state.SectorFat[s], 0);
    ASSERT_LE(bench.state.SectorFat[s], 4095);
  }
  EXPECT_EQ(bench.state.SectorArea[36], SectorAreaCode::kUsed);
  EXPECT_EQ(bench.state.SectorFat[2879], (2849 + 2879 % 1000) & 0xFFF);
  EXPECT_EQ(bench.state.SectorFat[2880], 2848);
}

TEST_F(FatOnSim, UnreadableFatAskedForTheSecondCopy) {
  PutFatSector(2, {{34, 4087}});
  PutFatSector(11, {{34, 4087}, {800, 4087}});  // the copy differs in its third sector
  Plan("bad 4");                                // the first FAT's third sector
  bench.state.SectorBuffer.fill(0);

  platform.QueueAnswer(MessageResult::No);
  EXPECT_FALSE(engine::LoadFatAndClassify(bench.session));
  EXPECT_TRUE(bench.engine.FatUnreadable);
  ASSERT_EQ(platform.Messages().size(), 1u);
  EXPECT_EQ(platform.Messages()[0].text,
            "Errors found in FAT area.\r\nTry to read good sectors in FAT2 ?");
  EXPECT_EQ(platform.Messages()[0].buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(bench.state.SectorArea[34],
            SectorAreaCode::kMarkedBad);                          // read before the failing sector
  EXPECT_EQ(bench.state.SectorArea[800], SectorAreaCode::kFree);  // what the failed read left

  platform.QueueAnswer(MessageResult::Yes);
  EXPECT_TRUE(engine::LoadFatAndClassify(bench.session));
  EXPECT_FALSE(bench.engine.FatUnreadable);
  EXPECT_EQ(bench.state.SectorArea[800], SectorAreaCode::kMarkedBad);  // from the second copy

  Plan("bad 4\nbad 13");  // both copies of that sector
  platform.QueueAnswer(MessageResult::Yes);
  EXPECT_FALSE(engine::LoadFatAndClassify(bench.session));
  EXPECT_TRUE(bench.engine.FatUnreadable);
  EXPECT_EQ(platform.UnexpectedMessages(), 0);
}

TEST_F(FatOnSim, WriteFatBothCopies) {
  ResetSectorMap(bench.state);
  bench.state.SectorFat[34] = 4087;
  OpenDevice(bench.io);
  std::memset(sim->MutableDisk().data() + 18 * 512, 0x44, 512);  // sector 19
  EXPECT_TRUE(engine::WriteFat(bench.session, false));
  EXPECT_EQ(sim->RequestCount(), 2);
  EXPECT_EQ(sim->Disk()[18 * 512], 0x44);
  EXPECT_EQ(sim->Disk()[512 + 3], 0xF7);
  EXPECT_EQ(sim->Disk()[10 * 512 + 3], 0xF7);
  EXPECT_TRUE(engine::WriteFat(bench.session, true));
  EXPECT_EQ(sim->RequestCount(), 5);
  EXPECT_EQ(sim->Disk()[18 * 512], 0x00);  // the ninth sector of the table
  EXPECT_TRUE(platform.Messages().empty());

  // A sector of the first copy that fails on the medium: every write is still made.
  Plan("bad 4 write");
  platform.QueueAnswer(MessageResult::Ok);
  EXPECT_FALSE(engine::WriteFat(bench.session, true));
  EXPECT_EQ(sim->RequestCount(), 8);
  ASSERT_EQ(platform.Messages().size(), 1u);
  EXPECT_EQ(platform.Messages()[0].text, "Can't write disk File Allocation Table");
  EXPECT_EQ(platform.Messages()[0].title, "Error");
  EXPECT_EQ(platform.Messages()[0].icon, platform::MessageIcon::Warning);

  // A write-protected disk: the first refused write is the last, and the message names it.
  Plan("");
  sim->Protect();
  platform.QueueAnswer(MessageResult::Ok);
  EXPECT_FALSE(engine::WriteFat(bench.session, true));
  EXPECT_EQ(sim->RequestCount(), 9);
  ASSERT_EQ(platform.Messages().size(), 2u);
  EXPECT_EQ(platform.Messages()[1].text, "The disk is write-protected.");
  EXPECT_EQ(platform.Messages()[1].title, "Error");
  EXPECT_EQ(platform.Messages()[1].icon, platform::MessageIcon::Warning);
}

TEST(FatAreas, ClearDataArea) {
  engine::SharedState state;
  for (bool keepBad : {true, false}) {
    state.SectorArea[40] = SectorAreaCode::kMarkedBad;
    state.SectorFat[40] = 4087;
    state.SectorArea[41] = SectorAreaCode::kUsed;
    state.SectorFat[41] = 42;
    state.SectorArea[5] = SectorAreaCode::kFat1;
    state.SectorTest[41] = SectorTestCode::kFailed;
    ClearDataArea(state, keepBad);
    EXPECT_EQ(state.SectorArea[40], keepBad ? SectorAreaCode::kMarkedBad : SectorAreaCode::kFree);
    EXPECT_EQ(state.SectorFat[40], keepBad ? 4087 : 0);
    EXPECT_EQ(state.SectorArea[41], SectorAreaCode::kFree);
    EXPECT_EQ(state.SectorFat[41], 0);
    EXPECT_EQ(state.SectorArea[5], SectorAreaCode::kFat1);
    EXPECT_EQ(state.SectorTest[41], SectorTestCode::kFailed);
  }
}

}  // namespace
}  // namespace sx::disk
