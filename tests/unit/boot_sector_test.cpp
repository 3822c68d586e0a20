/*
 * Checks the bytes of a boot sector and of a track's address fields, then formats and prepares
 * overwrites on a simulated 1.44 MB drive. The builder tests compare fixed offsets and need no
 * drive. The drive tests share a fixture whose image starts out full of 0x33 with the device
 * already open, so a sector still holding 0x33 was left alone. Their results are read from the
 * simulated disk, the session state and the drive's request counter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "disk/backends/sim_drive.h"
#include "disk/boot_sector.h"
#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/system_area.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

TEST(BootSector, FixedFields) {
  const BootSector b = BuildBootSector(0x12345678u);
  const std::uint8_t head[] = {0xEB, 0x3C, 0x90, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  EXPECT_EQ(std::memcmp(b.data(), head, sizeof head), 0);
  const std::uint8_t parameters[] = {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B,
                                     0xF0, 0x09, 0x00, 0x12, 0x00, 0x02, 0x00, 0,    0,    0,
                                     0,    0,    0,    0,    0,    0x00, 0x00, 0x29};
  EXPECT_EQ(std::memcmp(b.data() + 11, parameters, sizeof parameters), 0);
  EXPECT_EQ(b[39], 0x12);
  EXPECT_EQ(b[42], 0x78);
  EXPECT_EQ(std::memcmp(b.data() + 43, "NO NAME    ", 11), 0);  // no volume label
  EXPECT_EQ(std::memcmp(b.data() + 54, "FAT12   ", 8), 0);
  EXPECT_EQ(b[62], 0xFA);
  const char* message = "Not a system disk or disk error.\r\nReplace or remove and press any key.";
  EXPECT_EQ(std::memcmp(b.data() + 99, message, 70), 0);
  // The 70 characters start at offset 99, so the last full stop falls on 168 and the zero at 169
  // ends the string for the print loop.
  EXPECT_EQ(b[168], '.');
  for (int i = 169; i < 510; ++i)
    EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[510], 0x55);
  EXPECT_EQ(b[511], 0xAA);
}

TEST(BootSector, SerialIsTheTickMostSignificantByteFirst) {
  const BootSector high = BuildBootSector(0x80000001u);
  EXPECT_EQ(high[39], 0x80);
  EXPECT_EQ(high[42], 0x01);
  const BootSector other = BuildBootSector(0x0000ABCDu);
  for (int i = 0; i < 512; ++i) {
    if (i < 39 || i > 42) {
      EXPECT_EQ(high[i], other[i]) << i;
    }
  }
}

TEST(BootSector, BootProgramJumpsLandWhereTheCodeIs) {
  const BootSector b = BuildBootSector(0);
  // A short jump counts from the byte after its two-byte instruction, and its displacement is
  // signed. At 0 that gives 0 + 2 + 0x3C = 62. The jump at 91 goes back 14 bytes to 79, and
  // without the cast to int8_t it would come out as a forward jump.
  auto shortJump = [&](int at) { return at + 2 + static_cast<std::int8_t>(b[at + 1]); };
  EXPECT_EQ(shortJump(0), 62);  // EB: into the boot code
  EXPECT_EQ(b[82], 0x74);       // jz: past the print loop to the key wait
  EXPECT_EQ(shortJump(82), 93);
  EXPECT_EQ(b[91], 0xEB);  // jmp: back to lodsb
  EXPECT_EQ(shortJump(91), 79);
  EXPECT_EQ(b[79], 0xAC);
  EXPECT_EQ(b[76], 0xBE);  // mov si, the message loaded at 7C00h
  EXPECT_EQ(b[77] + b[78] * 256, 0x7C00 + 99);
  const std::uint8_t services[][2] = {{0xCD, 0x13}, {0xCD, 0x10}, {0xCD, 0x16}, {0xCD, 0x19}};
  const int at[] = {71, 89, 95, 97};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::memcmp(b.data() + at[i], services[i], 2), 0);
}

TEST(TrackFormat, AddressFields) {
  // 18 sectors of 4 bytes make 72; sector numbers start at 1, so the last group is 5, 1, 18, 2.
  std::array<std::uint8_t, 72> fields{};
  WriteAddressFields(fields, disk::kGeometry1440, 5, 1);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(fields[4 * i], 5);
    EXPECT_EQ(fields[4 * i + 1], 1);
    EXPECT_EQ(fields[4 * i + 2], i + 1);
    EXPECT_EQ(fields[4 * i + 3], 2);
  }
}

class FormatOnSim : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = SimulatedDrive::FromImageBytes(
        platform, std::vector<std::uint8_t>(disk::kGeometry1440.Bytes(), 0x33));
    // The next line moves ownership to the bench, so the raw pointer is taken first; it is good
    // only while the bench keeps this backend.
    sim = made.get();
    bench.disk.Attach(std::move(made));
    OpenDevice(bench.io);
  }
  // Sector numbers start at 1: sector 19 begins at byte 18 * 512 = 9216.
  const std::uint8_t* Sector(int n) const { return sim->Disk().data() + (n - 1) * 512; }
  bool SectorIs(int n, std::uint8_t value) const {
    return std::all_of(Sector(n), Sector(n) + 512, [&](std::uint8_t b) { return b == value; });
  }
  testing::FakePlatform platform;
  testing::DiskBench bench{platform};
  SimulatedDrive* sim = nullptr;
};

TEST_F(FormatOnSim, TrackZeroLaysDownTheSystemArea) {
  bench.state.SectorArea[100] = SectorAreaCode::kMarkedBad;
  bench.state.SectorFat[100] = 4087;
  bench.state.SectorArea[101] = SectorAreaCode::kUsed;
  bench.state.SectorFat[101] = 4095;
  bench.engine.FatUnreadable = true;
  EXPECT_EQ(engine::FormatTrack(bench.session, 0, 0, true), Status::kOk);
  EXPECT_FALSE(bench.engine.FatUnreadable);
  // The serial is the tick after the format request: 200 ms for the revolution.
  const BootSector boot = BuildBootSector(200u);
  EXPECT_EQ(std::memcmp(Sector(1), boot.data(), 512), 0);
  EXPECT_EQ(Sector(2)[0], 0xF0);
  EXPECT_EQ(Sector(11)[0], 0xF0);
  EXPECT_EQ(bench.state.SectorArea[100], SectorAreaCode::kMarkedBad);  // kept bad
  EXPECT_EQ(bench.state.SectorArea[101], SectorAreaCode::kFree);
  // Sector 100 is cluster 68, whose 12-bit entry starts at byte 102. The cluster is even, so that
  // byte holds the low eight bits of 4087 (0xFF7), which are 0xF7.
  const std::size_t pair = 3 * (100 - 32) / 2;  // entry of sector 100 in the FAT
  EXPECT_EQ(Sector(2)[pair], 0xF7);
  EXPECT_TRUE(SectorIs(19, 0x33));  // the ninth FAT2 sector waits for head 1
  EXPECT_TRUE(SectorIs(20, 0x33));

  EXPECT_EQ(engine::FormatTrack(bench.session, 0, 1, true), Status::kOk);
  // Head 1 of track 0 holds sectors 19 to 36: the last FAT2 sector and the root directory are
  // zeroed up to 33, and the data area begins at 34 with filler.
  for (int n = 19; n <= 33; ++n)
    EXPECT_TRUE(SectorIs(n, 0)) << n;
  EXPECT_TRUE(SectorIs(34, kFormatFiller));
  EXPECT_EQ(engine::FormatTrack(bench.session, 5, 1, false), Status::kOk);
  EXPECT_TRUE(SectorIs(5 * 36 + 19, kFormatFiller));
}

// A failed format of track 0 is followed by a reset and the system area all the same, unless the
// disk is write-protected: it refuses every write, and nothing more is tried.
TEST_F(FormatOnSim, FailedFormatIsFollowedByAResetAndTheSystemAreaUnlessProtected) {
  const int formatAndReset = 2, bootAndFat = 3;
  struct Case {
    bool protect;  // else no disk in the drive
    Status status;
    int requests;
  };
  for (const Case& c : {Case{true, Status::kWriteProtected, formatAndReset},
                        Case{false, Status::kTimeout, formatAndReset + bootAndFat}}) {
    SCOPED_TRACE(c.protect ? "protected" : "no disk");
    if (c.protect) {
      sim->Protect();
    } else {
      sim->Unprotect();
      sim->Eject();
    }
    // Both cases run on the same drive, so requests are counted as a difference.
    const int before = sim->RequestCount();
    EXPECT_EQ(engine::FormatTrack(bench.session, 0, 0, false), c.status);
    EXPECT_EQ(sim->RequestCount() - before, c.requests);
  }
}

TEST_F(FormatOnSim, PrepareOverwrite) {
  struct Case {
    int track, head, sector, count;
    int systemWrites;  // the FAT's three and the root directory's two
    std::uint8_t first, rest;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 0, 0xEB, kFormatFiller},  // the boot sector, then filler
      {0, 1, 1, 18, 5, 0x00, 0x00},          // touches the FAT: emptied, written, zeros
      {5, 0, 1, 18, 0, kFormatFiller, kFormatFiller},
  };
  for (const Case& c : cases) {
    // Sector 200 lies on track 5, head 1, outside the ranges of all three cases, so it turns free
    // only when the whole FAT is emptied. It is set again for each case because the second one
    // clears it.
    bench.state.SectorArea[200] = SectorAreaCode::kUsed;
    bench.state.SectorFat[200] = 201;
    const int before = sim->RequestCount();
    engine::PrepareOverwrite(bench.session, c.track, c.head, c.sector, c.count, false);
    EXPECT_EQ(sim->RequestCount() - before, c.systemWrites) << c.track << c.head;
    const auto& buffer = bench.state.SectorBuffer;
    EXPECT_EQ(buffer[0], c.first);
    EXPECT_EQ(buffer[512], c.rest);
    // 9215 is the last byte of 18 sectors: the buffer is filled for a whole side even when count
    // is 1.
    EXPECT_EQ(buffer[9215], c.rest);
    EXPECT_EQ(bench.state.SectorArea[200],
              c.systemWrites ? SectorAreaCode::kFree : SectorAreaCode::kUsed);
  }
}

}  // namespace
}  // namespace sx::disk
