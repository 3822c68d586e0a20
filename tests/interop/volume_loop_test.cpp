// The volume path on a real block device: a loop device over a raw image (root only; skipped
// where no loop device can be set up).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/program.h"
#include "disk/backends/volume.h"
#include "disk/drive_setup.h"
#include "disk/sector_io.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

// A loop device attached to a file for the lifetime of the object.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& file, bool readOnly = false) {
    const std::string command =
        std::string("losetup --find --show ") + (readOnly ? "--read-only " : "") + file;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return;
    char line[256] = {};
    if (std::fgets(line, sizeof line, pipe)) device_ = line;
    if (pclose(pipe) != 0) device_.clear();
    while (!device_.empty() && (device_.back() == '\n' || device_.back() == ' '))
      device_.pop_back();
  }
  ~LoopDevice() {
    if (!device_.empty()) std::system(("losetup -d " + device_).c_str());
  }
  const std::string& Path() const { return device_; }

 private:
  std::string device_;
};

// A raw image file in the temporary folder, removed with the object.
class TempImage {
 public:
  TempImage(const std::string& stem, const std::string& bytes)
      : path_((std::filesystem::temp_directory_path() /
               (stem + "_" + std::to_string(getpid()) + ".img"))
                  .string()) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  ~TempImage() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::string path_;
};

TEST(VolumeLoopDevice, DirectExclusiveTransfersOnABlockDevice) {
  const TempImage image("loop", std::string(disk::kGeometry1440.Bytes(), '\0'));
  {
    LoopDevice loop(image.Path());
    if (loop.Path().empty()) GTEST_SKIP() << "no loop device available";
    testing::FakePlatform platform;
    Options options;
    options.drive = loop.Path();
    Program program{platform, options};
    const SetupStatus setup = SetUpDrive(program.disk, program.platform, program.options);
    ASSERT_EQ(setup.exitCode, 0) << setup.message;
    EXPECT_EQ(program.disk.Path(), DevicePath::Volume);
    EXPECT_FALSE(program.disk.GetBackend()->CanFormatTracks());

    OpenDevice(program.io);
    ASSERT_TRUE(program.disk.IsOpen()) << program.disk.GetBackend()->LastError();
    Volume second(loop.Path(), true);
    EXPECT_FALSE(second.Open());  // held exclusively
    EXPECT_NE(second.LastError().find("unmount"), std::string::npos) << second.LastError();

    auto& buffer = program.state.SectorBuffer;
    for (int i = 0; i < 18 * 512; ++i)
      buffer[i] = static_cast<std::uint8_t>(i / 512 + 1);
    EXPECT_EQ(SectorIo(program.io, disk::Op::kWrite, {0, 1, 1}, 18), Status::kOk);
    buffer.fill(0);
    EXPECT_EQ(SectorIo(program.io, disk::Op::kRead, {0, 1, 10}, 9), Status::kOk);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[8 * 512 + 511], 18);
    EXPECT_EQ(FormatRequest(program.io, 1, 0), Status::kResetFailed);
    CloseDevice(program.io);
  }
  const std::string bytes = image.Bytes();
  EXPECT_EQ(bytes[9216], 1);  // the write reached the file behind the device
  EXPECT_EQ(bytes[9216 + 17 * 512], 18);
  EXPECT_EQ(bytes[36 * 512], 0);  // the format wrote nothing
}

// A read-only loop device is a write-protected disk: reads work, a write answers 3 and the file
// behind the device keeps its bytes.
TEST(VolumeLoopDevice, AReadOnlyDeviceIsAWriteProtectedDisk) {
  std::string bytes(disk::kGeometry1440.Bytes(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i / 512);
  const TempImage image("loop_ro", bytes);
  {
    LoopDevice loop(image.Path(), true);
    if (loop.Path().empty()) GTEST_SKIP() << "no loop device available";
    testing::FakePlatform platform;
    Options options;
    options.drive = loop.Path();
    Program program{platform, options};
    const SetupStatus setup = SetUpDrive(program.disk, program.platform, program.options);
    ASSERT_EQ(setup.exitCode, 0) << setup.message;
    OpenDevice(program.io);
    ASSERT_TRUE(program.disk.IsOpen()) << program.disk.GetBackend()->LastError();
    EXPECT_TRUE(program.disk.GetBackend()->WriteProtected());
    auto& buffer = program.state.SectorBuffer;
    EXPECT_EQ(SectorIo(program.io, disk::Op::kRead, {0, 1, 1}, 18), Status::kOk);
    EXPECT_EQ(buffer[0], 18);  // block 18 is the first sector of head 1
    buffer.fill(0xAA);
    EXPECT_EQ(SectorIo(program.io, disk::Op::kWrite, {0, 1, 1}, 18), Status::kWriteProtected);
    CloseDevice(program.io);
  }
  EXPECT_TRUE(image.Bytes() == bytes);
}

}  // namespace
}  // namespace sx::disk
