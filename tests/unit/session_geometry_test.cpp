// The disk's geometry is the disk context's value, not a constant: a session over a context of
// another geometry lays the map, the memory copy, the transfer sizes and the good reads out for
// that disk.
#include <gtest/gtest.h>

#include <vector>

#include "disk/device.h"
#include "disk/disk_io.h"
#include "engine/engine_state.h"
#include "engine/session.h"
#include "engine/shared_state.h"
#include "platform/headless/headless_platform.h"

namespace sx::engine {
namespace {

// A disk smaller than the 1.44 MB one: 40 tracks, 2 heads, 9 sectors of 512 bytes.
constexpr disk::Geometry kSmallDisk{40, 2, 9, 512};

struct SmallDiskSession {
  platform::HeadlessPlatform platform{0, {}};
  SharedState state;
  EngineState engine;
  disk::Device device;
  disk::DiskIo io{device, platform, state.SectorBuffer, kSmallDisk, {}, {}, {}, {}, {}};
  Session session{state, engine, io, platform};
};

TEST(SessionGeometry, TheMapIsLaidOutForTheDiskContextsGeometry) {
  SmallDiskSession s;
  EXPECT_EQ(s.state.geometry, kSmallDisk);
  EXPECT_EQ(s.state.MemoryImageBytes.size(), std::size_t{40 * 2 * 9 * 512});
  EXPECT_EQ(CountSectorsNotHeld(s.state), 720);
  EXPECT_EQ(CountSectorsLeftToRead(s.state, false), 720);
  EXPECT_NO_THROW(s.state.MemoryImage(720));
  EXPECT_THROW(s.state.MemoryImage(721), std::out_of_range);

  struct Case {
    int sectorsPerRead, transfer;
  };
  for (const Case c : {Case{1, 9}, Case{2, 4}, Case{3, 3}, Case{4, 1}})
    EXPECT_EQ(TransferLength(s.state.geometry, c.sectorsPerRead), c.transfer) << c.sectorsPerRead;
}

TEST(SessionGeometry, GoodReadsAreKeptForTheSectorsOfTheDisk) {
  SmallDiskSession s;
  std::vector<std::uint8_t> bytes(2 * 512);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i / 512 + 1);
  // Sectors 719 and 720 are the disk's last two; 721 is past its end.
  s.io.onGoodRead(719, 2, bytes);
  s.io.onGoodRead(721, 1, std::span(bytes).first(512));
  const GoodReads& good = s.engine.ReadSinceCheck;
  ASSERT_TRUE(good.Has(719));
  ASSERT_TRUE(good.Has(720));
  EXPECT_FALSE(good.Has(721));
  EXPECT_EQ(good.Bytes(720)[0], 2);
  EXPECT_EQ(good.Bytes(720).size(), std::size_t{512});
}

}  // namespace
}  // namespace sx::engine
