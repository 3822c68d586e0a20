/*
 * Drives a simulated floppy drive through BIOS-style requests and checks status, bytes moved, head
 * position and device time. A fault plan given as text decides which requests fail; the drive
 * keeps its counters, head position and rotation between calls, so the steps of a test build on
 * each other. One fixture works on a disk in memory with a shared transfer buffer, the other on
 * image files in a temporary directory, where locking and write-back are checked. Time is read
 * from a fake platform's clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "disk/backends/sim_drive.h"
#include "disk/boot_sector.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

using Buffer = std::array<std::uint8_t, 19217>;

// A disk whose sector n is filled with the byte n mod 251.
std::vector<std::uint8_t> PatternDisk() {
  // Neighbouring sectors get different bytes, so data from the wrong sector shows up. The pattern
  // repeats after 251 sectors: sector 252 holds 1 again.
  std::vector<std::uint8_t> bytes(disk::kGeometry1440.Bytes());
  for (int n = 1; n <= disk::kGeometry1440.Sectors(); ++n)
    std::fill_n(bytes.begin() + (n - 1) * 512, 512, static_cast<std::uint8_t>(n % 251));
  return bytes;
}

FaultPlan Plan(const std::string& text) {
  // If the parser returns its other alternative instead of a plan, std::get throws and the test
  // fails at once.
  return std::get<FaultPlan>(ParseFaultPlan(text));
}

class SimDrive : public ::testing::Test {
 protected:
  // The buffer starts as 0xAA, so a slot that still holds it was not written by the request.
  // Sector 170 carries the same byte in the pattern and would not be told apart.
  void SetUp() override {
    drive = SimulatedDrive::FromImageBytes(platform, PatternDisk());
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->Open());
    buffer.fill(0xAA);
  }
  Status Do(int function, int count, int track, int head, int sector) {
    // The request takes the sector before the head, while this helper takes track, head, sector.
    // Its last field, 0, is the drive.
    return drive->Request({function, count, track, sector, head, 0}, buffer);
  }
  Status Format(int track, int head) {
    std::array<std::uint8_t, disk::AddressFieldBytes(disk::kGeometry1440)> fields{};
    // A format needs the address fields of the side it formats, so they are built for the same
    // track and head first.
    WriteAddressFields(fields, disk::kGeometry1440, track, head);
    return drive->FormatSide(0, track, head, fields);
  }
  // Device time charged by one call.
  template <typename F>
  double Cost(F call) {
    const double before = platform.DeviceTimeMs();
    call();
    return platform.DeviceTimeMs() - before;
  }
  // Takes a disk-wide sector number from 1 and looks only at the sector's first byte.
  std::uint8_t DiskByte(int n) const { return drive->Disk()[(n - 1) * 512]; }
  // Counts slots within the last transfer, not disk sectors: after a read that starts at sector
  // 37, slot 1 holds sector 37.
  std::uint8_t BufferSector(int i) const { return buffer[(i - 1) * 512]; }

  testing::FakePlatform platform;
  std::unique_ptr<SimulatedDrive> drive;
  Buffer buffer;
};

TEST_F(SimDrive, ReadThatMeetsAFailingSectorTransfersOnlyTheSectorsBeforeIt) {
  drive->SetFaultPlan(Plan("bad 5"));
  EXPECT_EQ(Do(bios::kRead, 18, 0, 0, 1), Status::kCrcError);
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(BufferSector(i), i) << i;
  for (int i = 5; i <= 18; ++i)
    EXPECT_EQ(BufferSector(i), 0xAA) << i;
  // The first byte after the 18 slots, at 9216, shows that nothing runs past the transfer.
  EXPECT_EQ(buffer[18 * 512], 0xAA);
  // The stop counts the good sectors before the failure: sector 5 fails, so 4 were handed over.
  EXPECT_EQ(drive->LastReadStop(), ReadStop::At(4));
}

TEST_F(SimDrive, VerifyMovesNoDataAndWriteStopsAtTheFailingSector) {
  EXPECT_EQ(Do(bios::kVerify, 18, 0, 0, 1), Status::kOk);
  EXPECT_EQ(BufferSector(1), 0xAA);

  drive->SetFaultPlan(Plan("bad 40 write"));  // (1, 0, 4)
  buffer.fill(0x55);
  EXPECT_EQ(Do(bios::kWrite, 18, 1, 0, 1), Status::kCrcError);
  // The write began at sector 37, so 37 to 39 are new, and 40 onward keep the old pattern.
  for (int n = 37; n <= 39; ++n)
    EXPECT_EQ(DiskByte(n), 0x55) << n;
  for (int n = 40; n <= 54; ++n)
    EXPECT_EQ(DiskByte(n), n % 251) << n;
  EXPECT_EQ(Do(bios::kRead, 1, 1, 0, 4), Status::kOk);  // a write-only fault reads fine
}

TEST_F(SimDrive, WeakSectorCountsOnlyAttemptsThatReachIt) {
  drive->SetFaultPlan(Plan("bad 38\nweak 40 2\n"));             // (1, 0, 2) bad, (1, 0, 4) weak
  EXPECT_EQ(Do(bios::kRead, 18, 1, 0, 1), Status::kCrcError);   // stops at 38: 40 not reached
  EXPECT_EQ(Do(bios::kWrite, 1, 1, 0, 4), Status::kOk);         // writes do not count either
  EXPECT_EQ(Do(bios::kRead, 1, 1, 0, 4), Status::kCrcError);    // attempt 1
  // A verify of sectors 4 to 6 uses up the second attempt, just as a read would.
  EXPECT_EQ(Do(bios::kVerify, 3, 1, 0, 4), Status::kCrcError);  // attempt 2
  EXPECT_EQ(Do(bios::kRead, 1, 1, 0, 4), Status::kOk);          // good from now on
  EXPECT_EQ(Do(bios::kRead, 1, 1, 0, 2), Status::kCrcError);    // bad stays bad
}

TEST_F(SimDrive, OffTrackSectorGivesInOnceTheHeadCameBackOftenEnough) {
  // 40 is (1, 0, 4); 3 is (0, 0, 3), whose seek goes out to track 1.
  drive->SetFaultPlan(Plan("offtrack 40 2\nofftrack 3 1"));
  struct Step {
    const char* what;
    int function, track, sector;
    Status expect;
  };
  // Steps run in order on one drive. Returns count only after the sector's first failure, whether
  // a read, a verify or a seek brought the head back. A seek to the track the head is already on
  // counts too, because it moves away first.
  const Step steps[] = {
      {"to track 5 first: a return before the first failure", bios::kRead, 5, 1, Status::kOk},
      {"the first failure", bios::kRead, 1, 4, Status::kCrcError},
      {"again on the same track: no return", bios::kRead, 1, 4, Status::kCrcError},
      {"a write succeeds", bios::kWrite, 1, 4, Status::kOk},
      {"away to track 3", bios::kRead, 3, 1, Status::kOk},
      {"back: one return of two", bios::kVerify, 1, 4, Status::kCrcError},
      {"a seek away and back: the second", bios::kSeek, 1, 0, Status::kOk},
      {"read good", bios::kRead, 1, 4, Status::kOk},
      {"and from now on", bios::kRead, 1, 4, Status::kOk},
      {"track 0's sector fails", bios::kRead, 0, 3, Status::kCrcError},
      {"its seek goes to track 1 and back", bios::kSeek, 0, 0, Status::kOk},
      {"read good", bios::kRead, 0, 3, Status::kOk},
  };
  for (const Step& step : steps) {
    buffer.fill(0xAA);
    // A seek moves no data, so its count is 0.
    EXPECT_EQ(Do(step.function, step.function == bios::kSeek ? 0 : 1, step.track, 0, step.sector),
              step.expect)
        << step.what;
  }
  // The buffer is refilled with 0xAA before each step, so this is the byte the write step left;
  // the pattern had 40 there.
  EXPECT_EQ(DiskByte(40), 0xAA);  // the write went through
}

TEST_F(SimDrive, ASeekMovesTheHeadAwayAndBackAndLeavesAChangeForTheNextTransfer) {
  struct Case {
    int from, track;
    double cost;  // 3 ms a track step and 15 ms settle, out and back
  };
  // The seek first goes to track 0, or to track 1 when the target is 0, and then to the target.
  // From 2 to 7 that is 2 * 3 + 15 = 21 ms to track 0 and 7 * 3 + 15 = 36 ms out, 57 in all.
  const Case cases[] = {
      {5, 5, 2 * (5 * 3 + 15)}, {0, 0, 2 * (1 * 3 + 15)}, {2, 7, 2 * 15 + 2 * 3 + 7 * 3}};
  for (const Case& c : cases) {
    // This read puts the head on the starting track; it stands outside the measured call.
    Do(bios::kRead, 1, c.from, 0, 1);
    EXPECT_NEAR(Cost([&] { EXPECT_EQ(Do(bios::kSeek, 0, c.track, 0, 1), Status::kOk); }), c.cost,
                1e-6)
        << c.from << " to " << c.track;
    EXPECT_EQ(drive->Mechanics().Track(), c.track);
  }
  EXPECT_EQ(Do(bios::kSeek, 0, 80, 0, 1), Status::kBadCommand);
  drive->ChangeDisk("");
  EXPECT_EQ(Do(bios::kSeek, 0, 3, 0, 1), Status::kOk);
  // The seek before it succeeded without using up the disk change, so this read is the one that
  // reports it.
  EXPECT_EQ(Do(bios::kRead, 1, 3, 0, 1), Status::kDiskChanged);
  drive->Eject();
  EXPECT_EQ(Do(bios::kSeek, 0, 3, 0, 1), Status::kTimeout);
}

TEST_F(SimDrive, ACrcErrorWithFlipsHandsOverTheSectorWithThatManyBitsFlippedEachRead) {
  const std::string plan = "bad 40 flips 3";  // (1, 0, 4)
  drive->SetFaultPlan(Plan(plan));
  // The bits of the failing sector's slot that differ from the disk's sector.
  const auto flipped = [&] {
    // Compares slot 4 of the buffer, at 3 * 512, with disk sector 40, at 39 * 512. Each differing
    // bit is listed as byte * 8 + bit, which lets whole reads be compared.
    std::vector<int> bits;
    for (int i = 0; i < 512; ++i)
      for (int b = 0; b < 8; ++b)
        if (((buffer[3 * 512 + i] ^ drive->Disk()[39 * 512 + i]) >> b) & 1)
          bits.push_back(i * 8 + b);
    return bits;
  };
  std::vector<std::vector<int>> reads;
  for (int i = 0; i < 3; ++i) {
    buffer.fill(0xAA);
    EXPECT_EQ(Do(bios::kRead, 18, 1, 0, 1), Status::kCrcError);
    // Three sectors came over good, and the failing one's damaged data follows them in slot 4.
    EXPECT_EQ(drive->LastReadStop(), ReadStop::AtWithFailedData(3));
    for (int s = 1; s <= 3; ++s)
      EXPECT_EQ(BufferSector(s), 36 + s) << s;
    EXPECT_EQ(buffer[4 * 512], 0xAA);  // nothing after the failing sector
    reads.push_back(flipped());
    EXPECT_EQ(reads.back().size(), 3u);
  }
  EXPECT_NE(reads[0], reads[1]);
  EXPECT_NE(reads[1], reads[2]);
  // A verify moves no data; a drive with the same plan hands over the same bytes.
  buffer.fill(0xAA);
  EXPECT_EQ(Do(bios::kVerify, 1, 1, 0, 4), Status::kCrcError);
  EXPECT_EQ(BufferSector(1), 0xAA);
  // A new drive starts the sequence of flips again, so its first read must match the first read
  // above.
  drive = SimulatedDrive::FromImageBytes(platform, PatternDisk());
  drive->SetFaultPlan(Plan(plan));
  drive->Open();
  EXPECT_EQ(Do(bios::kRead, 1, 1, 0, 4), Status::kCrcError);
  EXPECT_EQ(drive->LastReadStop(), ReadStop::AtWithFailedData(0));
  // This read asked for one sector, so its data lies in slot 1; flipped() looks in slot 4.
  std::copy_n(buffer.begin(), 512, buffer.begin() + 3 * 512);
  EXPECT_EQ(flipped(), reads[0]);
}

TEST_F(SimDrive, ProtectionAbsentDiskAndChangeLine) {
  drive->SetFaultPlan(Plan("protect"));
  EXPECT_EQ(Do(bios::kWrite, 1, 0, 0, 1), Status::kWriteProtected);
  EXPECT_EQ(Format(3, 0), Status::kWriteProtected);
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kOk);
  drive->Unprotect();
  EXPECT_EQ(Do(bios::kWrite, 1, 0, 0, 1), Status::kOk);

  drive->Eject();
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kTimeout);
  // A reset answers without a disk, unlike a read.
  EXPECT_EQ(Do(bios::kReset, 0, 0, 0, 0), Status::kOk);
  drive->Insert();
  EXPECT_TRUE(drive->DiskChangeLine());
  // The first transfer after the disk goes in is refused and uses up the change; the same request
  // then succeeds.
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kDiskChanged);  // once
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kOk);
}

TEST_F(SimDrive, NoDiskFromThePlan) {
  drive->SetFaultPlan(Plan("nodisk"));
  EXPECT_EQ(Do(bios::kVerify, 1, 0, 0, 1), Status::kTimeout);
  EXPECT_EQ(Format(0, 0), Status::kTimeout);
}

TEST_F(SimDrive, ChangeAfterNAnswersTheNthRequestOnce) {
  drive->SetFaultPlan(Plan("change after 3"));
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kOk);
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kOk);
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kDiskChanged);
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kOk);
  EXPECT_EQ(drive->RequestCount(), 4);

  // Setting a new plan does not restart the request count. Four requests are done, so the read is
  // the 5th and the reset the 6th; the reset succeeds and the next read reports the change.
  drive->SetFaultPlan(Plan("change after 6"));  // counts on: a reset as 6th passes it on
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kOk);
  EXPECT_EQ(Do(bios::kReset, 0, 0, 0, 0), Status::kOk);
  EXPECT_EQ(Do(bios::kRead, 1, 0, 0, 1), Status::kDiskChanged);
}

TEST_F(SimDrive, UnformattedSideUntilFormatted) {
  drive->SetFaultPlan(Plan("unformatted 10 1\nbad 800 write"));  // 800 = (22, 0, 2)
  EXPECT_EQ(Do(bios::kRead, 1, 10, 1, 7), Status::kSectorNotFound);
  EXPECT_EQ(Do(bios::kWrite, 1, 10, 1, 7), Status::kSectorNotFound);
  // Formatting removes the side's unformatted state, so the whole side then reads back as filler.
  EXPECT_EQ(Format(10, 1), Status::kOk);
  EXPECT_EQ(Do(bios::kRead, 18, 10, 1, 1), Status::kOk);
  EXPECT_EQ(BufferSector(18), kFormatFiller);
  EXPECT_EQ(Format(22, 0), Status::kCrcError);  // a sector that cannot be written fails the format
}

TEST_F(SimDrive, TimeModel) {
  // One revolution takes 200 ms and passes 18 sectors, about 11.1 ms each.
  const double side = 200.0, sector = 200.0 / 18;
  struct Step {
    const char* what;
    int function, count, track, head, sector;
    double idleBefore, cost;
  };
  // Each cost depends on where the step before left the disk's rotation. Five tracks take 5 * 3 +
  // 15 = 30 ms, leaving 170 ms until sector 1 comes round. The last step starts one sector past
  // the index, waits 200 - 11.1 ms, passes three good sectors and pays two more revolutions for
  // the error.
  const Step steps[] = {
      {"a whole side from the index", bios::kRead, 18, 0, 0, 1, 0, side},
      {"the other head: switch free, no wait", bios::kRead, 18, 0, 1, 1, 0, side},
      {"5 tracks out: 30 ms, then wait for sector 1", bios::kRead, 18, 5, 0, 1, 0, 30 + 170 + side},
      {"sector 10 right away: wait 9 sectors", bios::kVerify, 9, 5, 0, 10, 0,
       9 * sector + 9 * sector},
      {"idle 50 ms, then sector 1", bios::kRead, 1, 5, 0, 1, 50, 150 + sector},
      {"a failure at the 4th sector", bios::kRead, 9, 5, 0, 1, 0,
       (200 - sector) + 3 * sector + 400},
  };
  for (const Step& s : steps) {
    // The fault is set only before the last step, because the earlier ones read sector 184 and
    // must succeed.
    if (&s == &steps[5]) drive->SetFaultPlan(Plan("bad 184"));  // (5, 0, 4)
    platform.Advance(s.idleBefore);
    EXPECT_NEAR(Cost([&] { Do(s.function, s.count, s.track, s.head, s.sector); }), s.cost, 1e-6)
        << s.what;
  }
  // A refused request costs one revolution; a format the wait for the index plus one.
  drive->Eject();
  EXPECT_NEAR(Cost([&] { Do(bios::kRead, 1, 5, 0, 1); }), side, 1e-6);
  drive->Insert();
  // Uses up the change answer before the format is timed.
  Do(bios::kRead, 1, 5, 0, 1);  // the change answer
  const double angle = drive->Mechanics().Angle();
  // One track step and the settle take 18 ms, then comes the wait for the index. Starting from 400
  // instead of 200 keeps the value above zero when the angle is close to a full turn: at 190, 400
  // - 190 - 18 = 192 ms of wait.
  EXPECT_NEAR(Cost([&] { Format(6, 0); }), 18 + std::fmod(400 - angle - 18, 200) + side, 1e-6);
  EXPECT_EQ(platform.RealRequests(), 0);
}

// Gives each test its own directory, named after the process and the test, so that runs side by
// side do not share an image.
class SimImageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("sim_image_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    path = (dir / "disk.img").string();
    Write(path, PatternDisk());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static void Write(const std::string& p, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the drive opens it.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  static std::vector<std::uint8_t> Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path dir;
  std::string path;
  testing::FakePlatform platform;
};

TEST_F(SimImageFile, WrittenBackAtomicallyAndLockedAgainstASecondInstance) {
  std::string error;
  auto drive = SimulatedDrive::FromImageFile(platform, path, error);
  ASSERT_TRUE(drive) << error;
  std::string second;
  // The first drive is still alive and holds the image, so a second one on the same path is
  // refused with a message.
  EXPECT_FALSE(SimulatedDrive::FromImageFile(platform, path, second));
  EXPECT_NE(second.find("in use"), std::string::npos) << second;

  drive->Open();
  Buffer buffer{};
  buffer.fill(0x77);
  // The raw request names the sector before the head: one sector at track 0, sector 2, head 0,
  // which is byte 512 of the image.
  ASSERT_EQ(drive->Request({bios::kWrite, 1, 0, 2, 0, 0}, buffer), Status::kOk);
  EXPECT_EQ(Read(path)[512], 2);  // nothing written before the end
  EXPECT_EQ(drive->WriteBack(), "");
  const auto bytes = Read(path);
  ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), disk::kGeometry1440.Bytes());
  EXPECT_EQ(bytes[512], 0x77);
  // The next sector keeps its pattern byte, so the write-back changed only what was written.
  EXPECT_EQ(bytes[1024], 3);
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir))
    files += entry.exists();
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST_F(SimImageFile, ChangedDiskIsNotWrittenOverTheImage) {
  const std::string other = (dir / "other.img").string();
  Write(other, std::vector<std::uint8_t>(disk::kGeometry1440.Bytes(), 0x11));
  std::string error;
  auto drive = SimulatedDrive::FromImageFile(platform, path, error);
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->ChangeDisk(other), "");
  EXPECT_EQ(drive->Disk()[0], 0x11);
  // A missing file gives an error text; an empty string means success.
  EXPECT_NE(drive->ChangeDisk((dir / "missing.img").string()), "");
  // Write-back succeeds but leaves both files as they were, since the disk now in the drive is not
  // the image it was opened from.
  EXPECT_EQ(drive->WriteBack(), "");
  EXPECT_EQ(Read(path)[0], 1);
  EXPECT_EQ(Read(other)[0], 0x11);
}

TEST_F(SimImageFile, DiskOnlyReadIsNotRewrittenAndAWrittenOneIsAtTheEnd) {
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  std::string error;
  {
    // The drive lives only in this block. Its end releases the image, so the next block can open
    // it.
    auto drive = SimulatedDrive::FromImageFile(platform, path, error);
    ASSERT_TRUE(drive);
    drive->Open();
    Buffer buffer{};
    EXPECT_EQ(drive->Request({bios::kRead, 18, 0, 1, 0, 0}, buffer), Status::kOk);
  }
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // Replacing the image with a new file would give it another inode, so an equal number shows it
  // was left in place.
  EXPECT_EQ(before.st_ino, after.st_ino);  // the same file, untouched
  {
    auto drive = SimulatedDrive::FromImageFile(platform, path, error);
    ASSERT_TRUE(drive);
    drive->Open();
    std::array<std::uint8_t, disk::AddressFieldBytes(disk::kGeometry1440)> fields{};
    WriteAddressFields(fields, disk::kGeometry1440, 3, 0);
    EXPECT_EQ(drive->FormatSide(0, 3, 0, fields), Status::kOk);
  }  // no explicit write-back: the drive writes its disk back when it goes
  // Track 3, head 0 starts after 3 * 36 = 108 sectors.
  EXPECT_EQ(Read(path)[3 * 36 * 512], kFormatFiller);
}

TEST_F(SimImageFile, WrongSizeAndMissingImagesAreRefused) {
  const std::string shortImage = (dir / "short.img").string();
  // The size is checked before use, and the message names the size found. An image given as bytes
  // is held to the same rule below.
  Write(shortImage, std::vector<std::uint8_t>(1000));
  std::string error;
  EXPECT_FALSE(SimulatedDrive::FromImageFile(platform, shortImage, error));
  EXPECT_NE(error.find("1000 bytes"), std::string::npos) << error;
  EXPECT_FALSE(SimulatedDrive::FromImageFile(platform, (dir / "none.img").string(), error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_FALSE(SimulatedDrive::FromImageBytes(platform, std::vector<std::uint8_t>(512)));
}

}  // namespace
}  // namespace sx::disk
