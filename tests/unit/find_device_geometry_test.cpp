// Right after the drive is set up, the disk context learns the geometry of the disk in it: a
// real drive looks at its disk only when the device opens, so it is opened once for it.
#include <gtest/gtest.h>

#include "disk/backends/backend.h"
#include "disk/device.h"
#include "disk/disk_format.h"
#include "disk/disk_io.h"
#include "disk/sector_io.h"
#include "platform/headless/headless_platform.h"

namespace sx::disk {
namespace {

// A drive whose disk, found when it opens, is a 720 KB one.
class FindingDrive final : public Backend {
 public:
  FindingDrive(DevicePath path, int& opens) : path_(path), opens_(opens) {}
  DevicePath Path() const override { return path_; }
  std::string Name() const override { return "drive"; }
  bool Open() override {
    ++opens_;
    open_ = true;
    geometry_ = FactsOf(DiskFormat::k720).geometry;
    return true;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  Status FormatSide(int, int, int, std::span<const std::uint8_t>) override { return Status::kOk; }
  bool CanFormatTracks() const override { return true; }

 private:
  DevicePath path_;
  int& opens_;
  bool open_ = false;
};

TEST(FindDeviceGeometry, ARealDriveIsOpenedOnceForItsDisk) {
  struct Case {
    DevicePath path;
    int opens;
    Geometry found;
  };
  const Case cases[] = {
      {DevicePath::Bios, 1, FactsOf(DiskFormat::k720).geometry},
      // A file or block device is known by its size when it is set up: no open.
      {DevicePath::Volume, 0, kGeometry1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path == DevicePath::Bios ? "BIOS path" : "volume path");
    platform::HeadlessPlatform platform{0, {}};
    std::vector<std::uint8_t> buffer(kMaxSectorBytes * kMaxSectorsPerSide * 2);
    Device device;
    int opens = 0;
    device.Attach(std::make_unique<FindingDrive>(c.path, opens));
    DiskIo io{device, platform, buffer, kGeometry1440, {}, {}, {}, {}, {}};
    int told = 0;
    io.onNewGeometry = [&told] { ++told; };
    FindDeviceGeometry(io);
    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(io.geometry, c.found);
    EXPECT_EQ(told, c.found == kGeometry1440 ? 0 : 1);
    EXPECT_FALSE(device.GetBackend()->IsOpen()) << "closed again";
  }
}

}  // namespace
}  // namespace sx::disk
