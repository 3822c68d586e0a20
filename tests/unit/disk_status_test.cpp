#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "disk/backends/sim_drive.h"
#include "disk/backends/volume.h"
#include "disk/drive_setup.h"
#include "disk/sector_io.h"
#include "engine/disk_check.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"
#include "support/image_bytes.h"

namespace sx::disk {
namespace {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

// Attaches a blank simulated disk before each test. `sim` is a borrowed pointer to the drive that
// the bench owns, so it must not be used once another backend is attached.
class BiosPath : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = SimulatedDrive::Blank(platform);
    // Taken before the move, which leaves `made` empty.
    sim = made.get();
    bench.disk.Attach(std::move(made));
  }
  testing::FakePlatform platform;
  // Members are built in the order declared, so the platform has to stand above the bench that is
  // constructed from it.
  testing::DiskBench bench{platform};
  SimulatedDrive* sim = nullptr;
};

TEST_F(BiosPath, RequestOnAClosedDeviceGivesTheFunctionNumber) {
  EXPECT_EQ(bench.disk.Path(), DevicePath::Bios);
  const std::pair<Op, int> kFunctions[] = {
      {Op::kReset, 0}, {Op::kRead, 2}, {Op::kWrite, 3}, {Op::kVerify, 4}};
  for (const auto& [op, function] : kFunctions)
    EXPECT_EQ(ToNumber(SectorIo(bench.io, op, {0, 0, 1}, 1)), function) << function;
  EXPECT_EQ(ToNumber(FormatRequest(bench.io, 3, 0)), 5);
  EXPECT_EQ(sim->RequestCount(), 0);  // none reached the drive
  OpenDevice(bench.io);
  EXPECT_EQ(SectorIo(bench.io, disk::Op::kRead, {0, 0, 1}, 1), Status::kOk);
  CloseDevice(bench.io);
  EXPECT_EQ(ToNumber(SectorIo(bench.io, disk::Op::kRead, {0, 0, 1}, 1)), 2);
}

TEST_F(BiosPath, DiskChangedOnlyForStatus6) {
  EXPECT_FALSE(DiskChanged(bench.io));
  sim->Eject();
  EXPECT_FALSE(DiskChanged(bench.io));  // no disk: 0x80, not a change
  sim->Insert();
  // Inserting the disk raises the change once. This call sees status 6 and uses it up, so the next
  // one reports no change.
  EXPECT_TRUE(DiskChanged(bench.io));
  EXPECT_FALSE(DiskChanged(bench.io));
  EXPECT_FALSE(bench.disk.IsOpen());
}

TEST_F(BiosPath, CheckDiskReadablePromptsUntilAnswered) {
  struct Case {
    std::vector<MessageResult> answers;
    bool readable;
  };
  // Abort gives up and Ignore counts as readable although the read failed. Two retries followed by
  // Abort make three attempts, hence three messages and three requests.
  const Case cases[] = {
      {{MessageResult::Abort}, false},
      {{MessageResult::Ignore}, true},
      {{MessageResult::Retry, MessageResult::Retry, MessageResult::Abort}, false},
  };
  // Each case gets its own platform and drive, so messages and request counts start from zero.
  for (const Case& c : cases) {
    testing::FakePlatform fresh;
    testing::DiskBench p{fresh};
    p.disk.Attach(SimulatedDrive::Blank(fresh));
    // The disk stays out for the whole case, so only the queued answers can end the prompting.
    p.disk.Simulated()->Eject();
    for (auto a : c.answers)
      fresh.QueueAnswer(a);
    EXPECT_EQ(engine::CheckDiskReadable(p.session), c.readable);
    ASSERT_EQ(fresh.Messages().size(), c.answers.size());
    for (const auto& shown : fresh.Messages()) {
      EXPECT_EQ(shown.text, "Error Reading Disk");
      EXPECT_EQ(shown.title, "Error");
      EXPECT_EQ(shown.icon, MessageIcon::Warning);
      EXPECT_EQ(shown.buttons, MessageButtons::AbortRetryIgnore);
    }
    // Each attempt opened the device afresh and closed it again.
    EXPECT_EQ(p.disk.Simulated()->RequestCount(), static_cast<int>(c.answers.size()));
    EXPECT_FALSE(p.disk.IsOpen());
  }
}

TEST_F(BiosPath, RetrySucceedsOnceTheDiskIsBackAndAChangeCountsAsReadable) {
  sim->Eject();
  platform.QueueAnswer(MessageResult::Retry);
  // While the prompt is up the disk goes in: the retry reads 6, which counts as readable.
  platform.onMessage = [this] { sim->Insert(); };
  EXPECT_TRUE(engine::CheckDiskReadable(bench.session));
  EXPECT_EQ(platform.Messages().size(), 1u);
  EXPECT_EQ(platform.UnexpectedMessages(), 0);
  // One request failed without a disk and one met the change; status 6 is not followed by another
  // read.
  EXPECT_EQ(sim->RequestCount(), 2);
}

TEST(DiskTrace, OneLinePerRequestWrittenWhenItEnds) {
  EXPECT_EQ(FormatTraceLine({1200, 2, 18, 5, 1, 1, Status::kOk}), "1200 02 18 5 1 1 00");
  EXPECT_EQ(FormatTraceLine({3400, 5, 18, 7, 0, 0, Status::kOk}), "3400 05 18 7 0 0 00");
  EXPECT_EQ(FormatTraceLine({4294967295u, 3, 1, 0, 0, 1, Status::kVolumeFailure}),
            "4294967295 03 1 0 0 1 ff");

  const std::string path =
      (std::filesystem::temp_directory_path() / ("trace_" + std::to_string(getpid()))).string();
  testing::FakePlatform platform;
  platform.SetClock(1000);
  testing::DiskBench bench{platform};
  bench.disk.Attach(SimulatedDrive::Blank(platform));
  ASSERT_TRUE(bench.disk.trace.Open(path));
  ResetDrive(bench.io);
  OpenDevice(bench.io);
  SectorIo(bench.io, disk::Op::kRead, {0, 0, 1}, 18);  // 200 ms on the simulated drive
  bench.state.SectorBuffer.fill(0);
  FormatRequest(bench.io, 7, 0);  // 36 ms out, 164 ms to the index, 200 ms
  bench.disk.Simulated()->Eject();
  SectorIo(bench.io, disk::Op::kVerify, {0, 0, 10}, 9);
  CloseDevice(bench.io);
  bench.disk.trace.Close();
  // The reset, the read, a format with a bad address table (accepted), the verify with no disk.
  EXPECT_EQ(testing::ReadFileBytes(path),
            "1000 00 0 0 0 0 00\n"
            "1000 02 18 0 0 1 00\n"
            "1200 05 18 7 0 0 00\n"
            "1600 04 9 0 0 10 80\n");
  std::filesystem::remove(path);
}

TEST(DiskTrace, VolumeResetWritesNothingAndRealRequestsAreCounted) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("vtrace_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string image = dir + "/disk.img", trace = dir + "/trace";
  std::ofstream(image, std::ios::binary)
      .write(std::string(disk::kGeometry1440.Bytes(), '\0').data(), disk::kGeometry1440.Bytes());
  testing::FakePlatform platform;
  testing::DiskBench bench{platform};
  bench.disk.Attach(std::make_unique<Volume>(image, false));
  ASSERT_TRUE(bench.disk.trace.Open(trace));
  ResetDrive(bench.io);
  OpenDevice(bench.io);
  EXPECT_EQ(SectorIo(bench.io, disk::Op::kWrite, {0, 0, 1}, 18), Status::kOk);
  EXPECT_EQ(FormatRequest(bench.io, 1, 1), Status::kOk);
  CloseDevice(bench.io);
  EXPECT_EQ(SectorIo(bench.io, disk::Op::kRead, {0, 0, 1}, 1), Status::kVolumeFailure);
  bench.disk.trace.Close();
  EXPECT_EQ(testing::ReadFileBytes(trace),
            "0 03 18 0 0 1 00\n"
            "1 05 18 1 1 0 00\n"
            "2 02 1 0 0 1 ff\n");
  EXPECT_EQ(platform.RealRequests(), 2);  // the refused read never reached the device
  std::filesystem::remove_all(dir);
}

TEST(PathOfDrive, FilesAndOtherBlockDevicesTakeTheVolumePath) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("osp_" + std::to_string(getpid()))).string();
  std::ofstream(file) << "x";
  EXPECT_EQ(PathOfDrive(file, false), DevicePath::Volume);
  // A path that does not exist falls back to the BIOS path unless the second argument forces the
  // volume path.
  EXPECT_EQ(PathOfDrive("/nonexistent/fd9", false), DevicePath::Bios);
  EXPECT_EQ(PathOfDrive("/nonexistent/fd9", true), DevicePath::Volume);
  EXPECT_EQ(PathOfDrive("/dev/null", false), DevicePath::Bios);  // a character device is no volume
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace sx::disk
