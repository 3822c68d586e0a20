#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/options.h"
#include "app/program.h"
#include "disk/backends/sim_drive.h"
#include "disk/backends/usb_floppy.h"
#include "disk/drive_setup.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

class DriveSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("setup_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string File(const std::string& name, std::size_t size, char fill = '\0') {
    const std::string path = (dir / name).string();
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
    Options options;
    DevicePath path;
  };
  Options demo;
  demo.demo = true;
  Options sim;
  sim.simImage = File("sim.img", kDiskBytes);
  Options image;
  image.drive = File("raw.img", kDiskBytes);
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
    Options options;
    int exitCode;
    const char* says;
  };
  Options badPlan;
  badPlan.demo = true;
  badPlan.faultPlan = Text("plan", "bad 10\nweak 20\n");
  Options missingPlan;
  missingPlan.demo = true;
  missingPlan.faultPlan = (dir / "none").string();
  Options shortSim;
  shortSim.simImage = File("short.img", 1000);
  Options wrongSize;
  wrongSize.drive = File("big.img", kDiskBytes + 512);
  Options missing;
  missing.drive = (dir / "fd7").string();
  Options forcedCharDevice;
  forcedCharDevice.drive = "/dev/null";
  forcedCharDevice.forceVolume = true;
  const Case cases[] = {
      {"malformed plan", badPlan, 1, "line 2: missing attempt count"},
      {"unreadable plan", missingPlan, 2, "cannot read"},
      {"short --sim image", shortSim, 2, "1000 bytes"},
      {"oversized image", wrongSize, 2, "1475072 bytes, not a 1.44 MB disk"},
      {"no such drive", missing, 2, "No such file"},
      {"--volume on a character device", forcedCharDevice, 2, "not a 1.44 MB disk"},
  };
  for (const Case& c : cases) {
    SetupResult made = MakeBackend(c.options, platform);
    EXPECT_FALSE(made.backend) << c.what;
    EXPECT_EQ(made.exitCode, c.exitCode) << c.what;
    EXPECT_NE(made.message.find(c.says), std::string::npos) << c.what << ": " << made.message;
  }
}

TEST_F(DriveSetup, FaultPlanReachesTheDriveAndTheTraceOpens) {
  Options options;
  options.simImage = File("sim.img", kDiskBytes);
  options.faultPlan = Text("plan", "nodisk\n");
  options.traceFile = (dir / "trace").string();
  Program program{platform, options};
  const SetupStatus status = SetUpDrive(program.disk, program.platform, program.options);
  ASSERT_EQ(status.exitCode, 0) << status.message;
  ASSERT_TRUE(program.disk.Simulated());
  EXPECT_FALSE(program.disk.Simulated()->DiskPresent());
  EXPECT_EQ(program.disk.Path(), DevicePath::Bios);
  EXPECT_TRUE(program.disk.trace.IsOpen());
  EXPECT_EQ(program.disk.Finish(), "");
}

// --sim-usb: the USB backend over the simulated disk; the script's disk events and the write-back
// at exit still reach the simulated drive.
TEST_F(DriveSetup, SimulatedUsbDriveWritesBackThroughTheUsbBackend) {
  Options options;
  options.simImage = File("sim.img", kDiskBytes);
  options.simUsb = true;
  Program program{platform, options};
  ASSERT_EQ(SetUpDrive(program.disk, program.platform, program.options).exitCode, 0);
  EXPECT_TRUE(dynamic_cast<UsbFloppy*>(program.disk.GetBackend()));
  EXPECT_TRUE(program.disk.GetBackend()->ModelsTime());
  ASSERT_TRUE(program.disk.Simulated());
  ASSERT_TRUE(program.disk.Open());
  std::vector<std::uint8_t> sector(kSectorBytes, 0x5A);
  EXPECT_EQ(program.disk.Request(platform, bios::kWrite, 0, 1, 79, 1, 18, sector), status::kOk);
  EXPECT_EQ(program.disk.DiskEvent("protect", ""), "");
  EXPECT_EQ(program.disk.Request(platform, bios::kWrite, 0, 1, 0, 0, 1, sector),
            status::kWriteProtected);
  EXPECT_EQ(program.disk.Finish(), "");
  std::ifstream in(*options.simImage, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, std::string(kDiskBytes - kSectorBytes, '\0') + std::string(kSectorBytes, 'Z'));
}

TEST_F(DriveSetup, MalformedPlanLeavesTheSimImageAloneAndUnlocked) {
  Options options;
  options.simImage = File("sim.img", kDiskBytes, 'x');
  options.faultPlan = Text("plan", "protect\nbad 3 status zz\n");
  SetupResult made = MakeBackend(options, platform);
  EXPECT_EQ(made.exitCode, 1);
  EXPECT_NE(made.message.find("line 2: bad status byte \"zz\""), std::string::npos) << made.message;
  std::string error;
  EXPECT_TRUE(SimulatedDrive::FromImageFile(platform, *options.simImage, error)) << error;
  std::ifstream in(*options.simImage, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, std::string(kDiskBytes, 'x'));
}

TEST_F(DriveSetup, UnwritableTraceIsRefused) {
  Options options;
  options.demo = true;
  options.traceFile = (dir / "no" / "trace").string();
  Program program{platform, options};
  const SetupStatus status = SetUpDrive(program.disk, program.platform, program.options);
  EXPECT_EQ(status.exitCode, 2);
  EXPECT_NE(status.message.find("trace"), std::string::npos);
}

}  // namespace
}  // namespace sx::disk
