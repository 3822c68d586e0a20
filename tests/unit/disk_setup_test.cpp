/*
 * Turns drive options into backends and checks what comes out: the kind of backend, or an exit
 * code and a message. Some tests call MakeBackend alone, while others go through SetUpDrive, which
 * also attaches the backend to a bench and opens the trace. Images, plans and traces live in a
 * temporary directory per test, so a test can read an image file back afterwards and see whether
 * it was changed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "disk/backends/sim_drive.h"
#include "disk/backends/usb_floppy.h"
#include "disk/drive_setup.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

class DriveSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories apart when several tests run at once.
    dir = std::filesystem::temp_directory_path() /
          ("setup_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string File(const std::string& name, std::size_t size, char fill = '\0') {
    const std::string path = (dir / name).string();
    // Both temporaries last until the end of this statement: the bytes stay valid for the write,
    // and the stream is closed before the path is returned.
    std::ofstream(path, std::ios::binary).write(std::string(size, fill).data(), long(size));
    return path;
  }
  std::string Text(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path dir;
  testing::FakePlatform platform;
};

TEST_F(DriveSetup, BackendsForTheOptions) {
  struct Case {
    const char* what;
    DriveChoice options;
    DevicePath path;
  };
  DriveChoice demo;
  demo.demo = true;
  DriveChoice sim;
  sim.simImage = File("sim.img", disk::kGeometry1440.Bytes());
  DriveChoice image;
  image.drive = File("raw.img", disk::kGeometry1440.Bytes());
  const Case cases[] = {{"--demo", demo, DevicePath::Bios},
                        {"--sim", sim, DevicePath::Bios},
                        {"an image file", image, DevicePath::Volume}};
  for (const Case& c : cases) {
    SetupResult made = MakeBackend(c.options, platform);
    ASSERT_TRUE(made.backend) << c.what << ": " << made.message;
    EXPECT_EQ(made.exitCode, 0);
    EXPECT_EQ(made.backend->Path(), c.path) << c.what;
  }
}

TEST_F(DriveSetup, RefusalsSayWhatIsWrongWithTheirExitCode) {
  struct Case {
    const char* what;
    DriveChoice options;
    int exitCode;
    const char* says;
  };
  DriveChoice badPlan;
  badPlan.demo = true;
  badPlan.faultPlan = Text("plan", "bad 10\nweak 20\n");
  DriveChoice missingPlan;
  missingPlan.demo = true;
  missingPlan.faultPlan = (dir / "none").string();
  DriveChoice shortSim;
  shortSim.simImage = File("short.img", 1000);
  DriveChoice wrongSize;
  // One sector too many: 1474560 + 512 = 1475072, the number the message must give.
  wrongSize.drive = File("big.img", disk::kGeometry1440.Bytes() + 512);
  DriveChoice missing;
  missing.drive = (dir / "fd7").string();
  DriveChoice forcedCharDevice;
  forcedCharDevice.drive = "/dev/null";
  forcedCharDevice.forceVolume = true;
  // Exit code 1 stands for a plan that was read but is malformed; a file or device that cannot be
  // used gives 2. The last column is only a fragment, since a full message may hold the temporary
  // path.
  const Case cases[] = {
      {"malformed plan", badPlan, 1, "line 2: missing attempt count"},
      {"unreadable plan", missingPlan, 2, "cannot read"},
      {"short --sim image", shortSim, 2, "1000 bytes"},
      {"oversized image", wrongSize, 2, "1475072 bytes, not a 3.5-inch disk"},
      {"no such drive", missing, 2, "No such file"},
      {"--volume on a character device", forcedCharDevice, 2, "not a 3.5-inch disk"},
  };
  for (const Case& c : cases) {
    SetupResult made = MakeBackend(c.options, platform);
    EXPECT_FALSE(made.backend) << c.what;
    EXPECT_EQ(made.exitCode, c.exitCode) << c.what;
    EXPECT_NE(made.message.find(c.says), std::string::npos) << c.what << ": " << made.message;
  }
}

TEST_F(DriveSetup, FaultPlanReachesTheDriveAndTheTraceOpens) {
  DriveChoice options;
  options.simImage = File("sim.img", disk::kGeometry1440.Bytes());
  options.faultPlan = Text("plan", "nodisk\n");
  options.traceFile = (dir / "trace").string();
  testing::DiskBench bench{platform};
  const SetupStatus status = SetUpDrive(bench.disk, platform, options);
  // A drive without a disk is no setup error: the plan takes effect and setup still succeeds.
  ASSERT_EQ(status.exitCode, 0) << status.message;
  ASSERT_TRUE(bench.disk.Simulated());
  EXPECT_FALSE(bench.disk.Simulated()->DiskPresent());
  EXPECT_EQ(bench.disk.Path(), DevicePath::Bios);
  EXPECT_TRUE(bench.disk.trace.IsOpen());
  EXPECT_EQ(bench.disk.Finish(), "");
}

// --sim-usb: the USB backend over the simulated disk; the script's disk events and the write-back
// at exit still reach the simulated drive.
TEST_F(DriveSetup, SimulatedUsbDriveWritesBackThroughTheUsbBackend) {
  DriveChoice options;
  options.simImage = File("sim.img", disk::kGeometry1440.Bytes());
  options.simUsb = true;
  testing::DiskBench bench{platform};
  ASSERT_EQ(SetUpDrive(bench.disk, platform, options).exitCode, 0);
  // Simulated() finds the simulated drive with or without the USB layer, so the cast is what
  // proves the layer is there.
  EXPECT_TRUE(dynamic_cast<UsbFloppy*>(bench.disk.GetBackend()));
  EXPECT_TRUE(bench.disk.GetBackend()->ModelsTime());
  ASSERT_TRUE(bench.disk.Simulated());
  ASSERT_TRUE(bench.disk.Open());
  std::vector<std::uint8_t> sector(disk::kGeometry1440.sectorBytes, 0x5A);
  // Track 79, head 1, sector 18 is sector 2880, the disk's last, so the change must show up in the
  // file's final 512 bytes.
  EXPECT_EQ(bench.disk.Request(platform, bios::kWrite, 0, 1, 79, 1, 18, sector), Status::kOk);
  EXPECT_EQ(bench.disk.DiskEvent("protect", ""), "");
  // This refused write aims at sector 1, which must still be zero in the file, while the write
  // made before the protection is kept.
  EXPECT_EQ(bench.disk.Request(platform, bios::kWrite, 0, 1, 0, 0, 1, sector),
            Status::kWriteProtected);
  EXPECT_EQ(bench.disk.Finish(), "");
  std::ifstream in(*options.simImage, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes,
            std::string(disk::kGeometry1440.Bytes() - disk::kGeometry1440.sectorBytes, '\0') +
                std::string(disk::kGeometry1440.sectorBytes, 'Z'));
}

TEST_F(DriveSetup, MalformedPlanLeavesTheSimImageAloneAndUnlocked) {
  DriveChoice options;
  options.simImage = File("sim.img", disk::kGeometry1440.Bytes(), 'x');
  options.faultPlan = Text("plan", "protect\nbad 3 status zz\n");
  SetupResult made = MakeBackend(options, platform);
  EXPECT_EQ(made.exitCode, 1);
  EXPECT_NE(made.message.find("line 2: bad status byte \"zz\""), std::string::npos) << made.message;
  std::string error;
  // The result of the refused setup is still in scope, so this open succeeds only if that setup
  // left no lock on the image.
  EXPECT_TRUE(SimulatedDrive::FromImageFile(platform, *options.simImage, error)) << error;
  std::ifstream in(*options.simImage, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, std::string(disk::kGeometry1440.Bytes(), 'x'));
}

TEST_F(DriveSetup, UnwritableTraceIsRefused) {
  DriveChoice options;
  options.demo = true;
  // The directory "no" is never created, so the trace file cannot be either. The demo drive is
  // given no file of its own, which leaves the trace as the cause of exit code 2.
  options.traceFile = (dir / "no" / "trace").string();
  testing::DiskBench bench{platform};
  const SetupStatus status = SetUpDrive(bench.disk, platform, options);
  EXPECT_EQ(status.exitCode, 2);
  EXPECT_NE(status.message.find("trace"), std::string::npos);
}

}  // namespace
}  // namespace sx::disk
