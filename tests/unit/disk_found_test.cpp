// The disk's format is found before anything reads it: an image file and the simulated drive
// take it from the image's size, the disk context and the session take the backend's geometry
// over when the device opens (and again after a change to a disk of another format), and an
// image of any other size is refused with the sizes there are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disk/backends/sim_drive.h"
#include "disk/backends/volume.h"
#include "disk/disk_format.h"
#include "disk/drive_setup.h"
#include "disk/sector_io.h"
#include "mainwindow/shown_disks.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

class DiskFound : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("disk_found_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // A raw image of `bytes` bytes, each sector filled with its number's low byte.
  std::string Image(const std::string& name, std::int64_t bytes, int sectorBytes = 512) {
    std::vector<char> data(static_cast<std::size_t>(bytes));
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<char>((i / std::size_t(sectorBytes) + 1) & 0xFF);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(data.data(), long(data.size()));
    return path;
  }
  std::filesystem::path dir;
  testing::FakePlatform platform;
};

TEST_F(DiskFound, AnImageOfEachFormatsSizeIsTakenWithThatGeometry) {
  for (const FormatFacts& facts : Formats()) {
    const std::string path =
        Image(std::to_string(facts.sizeOption) + ".img", facts.geometry.Bytes());
    Geometry checked;
    EXPECT_EQ(Volume::CheckVolume(path, false, &checked), "") << facts.name;
    EXPECT_EQ(checked, facts.geometry) << facts.name;

    DriveChoice asFile;
    asFile.drive = path;
    DriveChoice asSim;
    asSim.simImage = path;
    for (const DriveChoice& choice : {asFile, asSim}) {
      SetupResult made = MakeBackend(choice, platform);
      ASSERT_TRUE(made.backend) << facts.name << ": " << made.message;
      EXPECT_EQ(made.backend->DiskGeometry(), facts.geometry) << facts.name;
    }
  }
}

TEST_F(DiskFound, AnImageOfAnyOtherSizeIsRefusedWithTheSizesThereAre) {
  const std::string sizes =
      "720 KB, 1.44 MB, 1.68 MB DMF or 2.88 MB: 737280, 1474560, 1720320 or 2949120 bytes";
  for (const std::int64_t bytes :
       {std::int64_t{0}, std::int64_t{1000}, std::int64_t{737279}, std::int64_t{737792},
        std::int64_t{1474561}, std::int64_t{1720319}, std::int64_t{2949632}}) {
    const std::string path = Image("odd.img", bytes);
    EXPECT_EQ(Volume::CheckVolume(path, false),
              path + " is " + std::to_string(bytes) + " bytes, not a 3.5-inch disk (" + sizes +
                  "); give a raw image of one or a floppy device");
    std::string error;
    EXPECT_FALSE(SimulatedDrive::FromImageFile(platform, path, error)) << bytes;
    EXPECT_EQ(error, path + " has " + std::to_string(bytes) +
                         " bytes; a raw image of a 720 KB, 1.44 MB, 1.68 MB DMF or 2.88 MB disk "
                         "has 737280, 1474560, 1720320 or 2949120 bytes");
    EXPECT_FALSE(SimulatedDrive::FromImageBytes(
        platform, std::vector<std::uint8_t>(static_cast<std::size_t>(bytes))))
        << bytes;
  }
}

// Reads sector n of the disk in the drive through the session's context; the byte it starts with.
int FirstByteOf(testing::DiskBench& bench, int n) {
  OpenDevice(bench.io);
  const Status status = SectorIo(bench.io, Op::kRead, bench.io.geometry.PositionOfSector(n), 1);
  CloseDevice(bench.io);
  return status == Status::kOk ? bench.io.buffer[0] : -1;
}

TEST_F(DiskFound, TheSessionTakesTheGeometryOfTheDiskInTheDriveWhenTheDeviceOpens) {
  const Geometry& small = FactsOf(DiskFormat::k720).geometry;
  const Geometry& large = FactsOf(DiskFormat::k2880).geometry;
  std::string error;
  auto drive = SimulatedDrive::FromImageFile(platform, Image("a.img", small.Bytes()), error);
  ASSERT_TRUE(drive) << error;
  SimulatedDrive* sim = drive.get();
  testing::DiskBench bench{platform};
  bench.state.RetryCounter = 7;
  bench.disk.Attach(std::move(drive));
  EXPECT_EQ(bench.io.geometry, kGeometry1440);  // nothing opened yet

  struct Step {
    const char* what;
    const Geometry& disk;
    std::string change;  // the image the drive's disk is changed to first, if any
  };
  const Step steps[] = {
      {"the first open", small, ""},
      {"a change to a 2.88 MB disk", large, Image("b.img", large.Bytes())},
      {"a change back to the 720 KB disk", small, ""},
  };
  for (const Step& step : steps) {
    if (&step != &steps[0]) {
      ASSERT_EQ(sim->ChangeDisk(step.change), "") << step.what;
    }
    // The open that meets the change answers 6; the next one reads.
    FirstByteOf(bench, 1);
    EXPECT_EQ(bench.io.geometry, step.disk) << step.what;
    EXPECT_EQ(bench.state.geometry, step.disk) << step.what;
    EXPECT_EQ(bench.state.MemoryImageBytes.size(), std::size_t(step.disk.Bytes())) << step.what;
    EXPECT_EQ(bench.state.DiskLayout, FactsOf(*FormatOfGeometry(step.disk)).standardLayout)
        << step.what;
    EXPECT_EQ(bench.state.RetryCounter, 7) << step.what;  // the options stay
    // The disk's last sector is where its geometry puts it: the byte of its number.
    EXPECT_EQ(FirstByteOf(bench, step.disk.Sectors()), step.disk.Sectors() & 0xFF) << step.what;
  }
}

TEST_F(DiskFound, AnOpenThatFailsKeepsTheGeometryTheContextHad) {
  testing::DiskBench bench{platform};
  bench.disk.Attach(std::make_unique<Volume>(
      (dir / "gone.img").string(), false, MakePosixVolumeIo(), FactsOf(DiskFormat::k720).geometry));
  OpenDevice(bench.io);
  EXPECT_FALSE(bench.disk.IsOpen());
  EXPECT_EQ(bench.io.geometry, kGeometry1440);
  EXPECT_EQ(bench.state.geometry, kGeometry1440);
}

TEST_F(DiskFound, TheSimulatedDrivesSectorsFollowTheGeometryOfItsDisk) {
  // Sector n of a 720 KB disk lies on track (n - 1) / 18: sector 19 is track 1, head 0, sector 1;
  // a fault plan's sector number names that place.
  const Geometry& g = FactsOf(DiskFormat::k720).geometry;
  auto drive = SimulatedDrive::Blank(platform, g);
  drive->SetFaultPlan(std::get<FaultPlan>(ParseFaultPlan("bad 19\n", g)));
  ASSERT_TRUE(drive->Open());
  std::array<std::uint8_t, 36 * 512> buffer{};
  const auto read = [&](int track, int head, int sector, int count) {
    return drive->Request({bios::kRead, count, track, sector, head, 0}, buffer);
  };
  struct Case {
    int track, head, sector, count;
    Status status;
  };
  const Case cases[] = {
      {0, 1, 9, 1, Status::kOk},               // sector 18, the last of track 0
      {1, 0, 1, 1, Status::kCrcError},         // sector 19, bad in the plan
      {1, 0, 2, 8, Status::kOk},               // the rest of that side
      {79, 1, 9, 1, Status::kOk},              // the disk's last sector
      {0, 0, 10, 1, Status::kSectorNotFound},  // no tenth sector on a side
      {80, 0, 1, 1, Status::kSectorNotFound},  // no track 80
  };
  for (const Case& c : cases)
    EXPECT_EQ(read(c.track, c.head, c.sector, c.count), c.status)
        << c.track << "/" << c.head << "/" << c.sector;
}

TEST(DiskFoundPlans, AFaultPlansNumbersAreBoundByTheDisksGeometry) {
  struct Case {
    DiskFormat format;
    const char* plan;
    const char* error;  // empty: the plan is taken
  };
  const Case cases[] = {
      {DiskFormat::k720, "bad 1440", ""},
      {DiskFormat::k720, "bad 1441", "line 1: sector number 1441 out of range 1..1440"},
      {DiskFormat::k720, "weak 1400-1441 2", "line 1: sector number 1441 out of range 1..1440"},
      {DiskFormat::k1440, "bad 2881", "line 1: sector number 2881 out of range 1..2880"},
      {DiskFormat::k1680, "offtrack 3360 1", ""},
      {DiskFormat::k1680, "bad 3361", "line 1: sector number 3361 out of range 1..3360"},
      {DiskFormat::k2880, "bad 5760", ""},
      {DiskFormat::k2880, "unformatted 79 1", ""},
      {DiskFormat::k2880, "unformatted 80 0", "line 1: track 80 out of range 0..79"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseFaultPlan(c.plan, FactsOf(c.format).geometry);
    const auto* error = std::get_if<FaultPlanError>(&parsed);
    EXPECT_EQ(error ? error->Message() : "", c.error) << c.plan;
  }
}

TEST(WindowDisks, TheWindowRefusesADiskItDoesNotShowWithTheSectorsItHas) {
  for (const FormatFacts& facts : Formats()) {
    const std::optional<std::string> refusal = mainwindow::WindowRefusal(facts.geometry);
    if (facts.format == DiskFormat::k1440 || facts.format == DiskFormat::k720) {
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      EXPECT_EQ(refusal, "This disk has " + std::to_string(facts.geometry.sectorsPerSide) +
                             " sectors a side; the window shows 9 and 18.\r\n"
                             "Use the terminal commands (sectorix save, scan, files).")
          << facts.name;
    }
  }
}

}  // namespace
}  // namespace sx::disk
