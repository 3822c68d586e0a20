/*
 * Checks how disk requests turn into file operations on a volume, meaning an image file or a block
 * device. Requests enter through bench.io, reach a Volume attached to the bench's disk, and end in
 * a RecordingIo that logs them as text and can be told to fail. The fixture attaches and opens the
 * volume first, then clears the log, so a test compares only the calls its own requests caused.
 * The last two tests use real files in the temporary directory instead.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "disk/backends/volume.h"
#include "disk/sector_io.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

// Records every system call the volume backend makes; can make them fail.
class RecordingIo final : public VolumeIo {
 public:
  std::vector<std::string> calls;
  long long shortBy = 0;  // pread/pwrite transfer this many bytes fewer
  bool failRead = false;  // pread fails before any byte (-1)
  bool failSync = false;
  bool failLock = false;
  // The descriptor a successful open hands out, which is why the expected calls name 7; a negative
  // value makes each open fail.
  int nextFd = 7;

  bool writeRefused = false;  // a read-write open fails with EACCES, a read-only one works

  int Open(const std::string&, bool blockDevice, bool writable) override {
    calls.push_back(std::string(blockDevice ? "open direct" : "open") + (writable ? "" : " ro"));
    if (nextFd < 0 || (writable && writeRefused)) {
      errno = EACCES;
      return -1;
    }
    return nextFd;
  }
  void Close(int fd) override { calls.push_back("close " + std::to_string(fd)); }
  // The whole span is filled even when shortBy cuts the result, so only the returned count tells
  // the volume that bytes are lacking. With failRead set, the buffer stays untouched.
  long long PRead(int fd, std::span<std::uint8_t> data, std::int64_t offset) override {
    calls.push_back(Range("pread", fd, offset, data.size()));
    if (failRead) return -1;
    std::fill(data.begin(), data.end(), 0x5A);
    return static_cast<long long>(data.size()) - shortBy;
  }
  long long PWrite(int fd, std::span<const std::uint8_t> data, std::int64_t offset) override {
    calls.push_back(Range("pwrite", fd, offset, data.size()));
    return static_cast<long long>(data.size()) - shortBy;
  }
  bool Sync(int fd) override {
    calls.push_back("sync " + std::to_string(fd));
    return !failSync;
  }
  // Only taking the lock can fail; an unlock succeeds even with failLock set.
  bool LockRange(int fd, std::int64_t offset, std::int64_t length, bool lock) override {
    calls.push_back(Range(lock ? "lock" : "unlock", fd, offset, length));
    return !(lock && failLock);
  }
  // Gives "what fd offset length", with offset and length in bytes: "pread 7 9216 9216" is one
  // side read from byte 9216.
  static std::string Range(const char* what, int fd, std::int64_t offset, std::uint64_t length) {
    return std::string(what) + " " + std::to_string(fd) + " " + std::to_string(offset) + " " +
           std::to_string(length);
  }
};

class VolumePath : public ::testing::Test {
 protected:
  // The raw pointer is taken before the recorder moves into the volume, which owns it from then
  // on. Each Attach therefore points io at a new recorder, with an empty log and its failure
  // switches off.
  void Attach(bool blockDevice, std::int64_t dataStart = 0) {
    auto recording = std::make_unique<RecordingIo>();
    io = recording.get();
    auto volume = std::make_unique<Volume>("vol", blockDevice, std::move(recording));
    volume->SetDataStart(dataStart);
    bench.disk.Attach(std::move(volume));
    OpenDevice(bench.io);
    // Drops the open call, so that expected lists begin with the test's first request.
    io->calls.clear();
  }
  void SetUp() override { Attach(false); }
  Status Io(Op op, int count, int track, int head, int sector) {
    return SectorIo(bench.io, op, {track, head, sector}, count);
  }

  // Must be declared before bench, which is constructed from it.
  testing::FakePlatform platform;
  testing::DiskBench bench{platform};
  RecordingIo* io = nullptr;
};

TEST_F(VolumePath, ByteAndLockRanges) {
  EXPECT_EQ(bench.disk.Path(), DevicePath::Volume);
  struct Case {
    Op op;
    int count, track, head, sector;
    std::vector<std::string> calls;
  };
  // The offset is ((track * 2 + head) * 18 + sector - 1) * 512. For track 1, head 1, sector 18
  // that is 71 * 512 = 36352. A write locks exactly the range it writes, and syncs before it
  // unlocks.
  const Case cases[] = {
      {Op::kRead, 18, 0, 1, 1, {"pread 7 9216 9216"}},
      {Op::kVerify, 1, 79, 1, 18, {"pread 7 1474048 512"}},
      {Op::kWrite,
       1,
       1,
       1,
       18,
       {"lock 7 36352 512", "pwrite 7 36352 512", "sync 7", "unlock 7 36352 512"}},
      {Op::kWrite,
       9,
       0,
       0,
       2,
       {"lock 7 512 4608", "pwrite 7 512 4608", "sync 7", "unlock 7 512 4608"}},
      {Op::kReset, 0, 0, 0, 0, {}},  // the volume path has no reset
  };
  for (const Case& c : cases) {
    io->calls.clear();
    EXPECT_EQ(Io(c.op, c.count, c.track, c.head, c.sector), Status::kOk);
    EXPECT_EQ(io->calls, c.calls) << "operation " << BiosFunction(c.op);
  }
  EXPECT_EQ(bench.state.SectorBuffer[0], 0x5A);  // a verify replaces the buffer here
}

// A saved image's disk starts after its 31-byte header: every transfer and lock lies that far on.
TEST_F(VolumePath, ASavedImagesTransfersLieAfterItsHeader) {
  Attach(false, 31);
  struct Case {
    Op op;
    int count, track, head, sector;
    std::vector<std::string> calls;
  };
  // These are the plain offsets moved by 31: 9216 becomes 9247 and 512 becomes 543, while the
  // lengths stay the same.
  const Case cases[] = {
      {Op::kRead, 1, 0, 0, 1, {"pread 7 31 512"}},
      {Op::kRead, 18, 0, 1, 1, {"pread 7 9247 9216"}},
      {Op::kWrite,
       9,
       0,
       0,
       2,
       {"lock 7 543 4608", "pwrite 7 543 4608", "sync 7", "unlock 7 543 4608"}},
  };
  for (const Case& c : cases) {
    io->calls.clear();
    EXPECT_EQ(Io(c.op, c.count, c.track, c.head, c.sector), Status::kOk);
    EXPECT_EQ(io->calls, c.calls) << "operation " << BiosFunction(c.op);
  }
  io->calls.clear();
  EXPECT_EQ(FormatRequest(bench.io, 2, 1), Status::kOk);
  // Track 2, head 1 has five sides before it, so the lock starts at 31 + 46080 = 46111 and covers
  // one side.
  EXPECT_EQ(io->calls.front(), "lock 7 " + std::to_string(31 + 5 * 9216) + " 9216");
}

TEST_F(VolumePath, AnyShortOrFailedTransferIs255) {
  // One byte lacking out of 9216 is enough to fail the whole request.
  io->shortBy = 1;
  EXPECT_EQ(Io(Op::kRead, 18, 0, 0, 1), Status::kVolumeFailure);
  EXPECT_EQ(Io(Op::kWrite, 1, 0, 0, 1), Status::kVolumeFailure);
  io->shortBy = 0;
  io->failSync = true;
  EXPECT_EQ(Io(Op::kWrite, 1, 0, 0, 1), Status::kVolumeFailure);
  EXPECT_EQ(io->calls.back(), "unlock 7 0 512");  // the lock is released all the same
  io->failSync = false;
  io->failLock = true;
  // Clears the earlier writes from the log, so that the refused lock must be the only call left in
  // it.
  io->calls.clear();
  EXPECT_EQ(Io(Op::kWrite, 1, 0, 0, 1), Status::kVolumeFailure);
  EXPECT_EQ(io->calls, std::vector<std::string>{"lock 7 0 512"});  // nothing written unlocked
}

// A short read stops where the medium failed: its whole sectors came through, the sector after
// them is the failing one. A read that fails without a byte says nothing of where.
TEST_F(VolumePath, ShortReadSaysHowManySectorsCameThrough) {
  struct Case {
    Op op;
    long long shortBy;
    bool failRead;
    ReadStop stop;
  };
  // The stop is the count of whole sectors received. Short by 1 leaves 9215 bytes, which is 17
  // sectors; the second case leaves 1636 bytes, which is 3 sectors and a piece. A read that
  // returns 0 bytes stops at 0, whereas one that returns -1 has no known stop. Short verifies and
  // writes report none either.
  const Case cases[] = {
      {Op::kRead, 1, false, ReadStop::At(17)},
      {Op::kRead, 18 * 512 - (3 * 512 + 100), false, ReadStop::At(3)},
      {Op::kRead, 18 * 512, false, ReadStop::At(0)},
      {Op::kRead, 0, true, ReadStop::NotKnown()},
      {Op::kRead, 0, false, ReadStop::NotKnown()},  // the whole read succeeded
      {Op::kVerify, 512, false, ReadStop::NotKnown()},
      {Op::kWrite, 512, false, ReadStop::NotKnown()},
  };
  // Both kinds must agree, although a block device's data takes a detour through an aligned
  // buffer.
  for (const bool blockDevice : {false, true}) {
    Attach(blockDevice);
    for (const Case& c : cases) {
      io->shortBy = c.shortBy;
      io->failRead = c.failRead;
      const Status status = Io(c.op, 18, 0, 0, 1);
      EXPECT_EQ(status, c.shortBy || c.failRead ? Status::kVolumeFailure : Status::kOk);
      EXPECT_EQ(LastReadStop(bench.io), c.stop)
          << (blockDevice ? "block device" : "file") << ", operation " << BiosFunction(c.op)
          << ", short by " << c.shortBy;
    }
  }
}

TEST_F(VolumePath, ClosedDeviceFailsWithoutTouchingTheOldDescriptor) {
  CloseDevice(bench.io);
  EXPECT_EQ(io->calls, std::vector<std::string>{"close 7"});
  io->calls.clear();
  for (Op op : {Op::kRead, Op::kWrite, Op::kVerify})
    EXPECT_EQ(Io(op, 1, 0, 0, 1), Status::kVolumeFailure) << BiosFunction(op);
  // A reset needs no descriptor, so it succeeds even while the device is closed.
  EXPECT_EQ(Io(Op::kReset, 0, 0, 0, 0), Status::kOk);
  EXPECT_EQ(FormatRequest(bench.io, 1, 0), Status::kVolumeFailure);
  // Descriptor 7 may belong to another file once it is closed, so no request may still use it.
  EXPECT_TRUE(io->calls.empty());
  EXPECT_FALSE(DiskChanged(bench.io));  // never true on the volume path
}

TEST_F(VolumePath, FailedOpenFailsEveryTransfer) {
  // The fixture has already opened the volume, so it must be closed before an open can be made to
  // fail.
  CloseDevice(bench.io);
  io->nextFd = -1;
  OpenDevice(bench.io);
  EXPECT_FALSE(bench.disk.IsOpen());
  EXPECT_NE(bench.disk.GetBackend()->LastError().find("cannot open vol"), std::string::npos);
  io->calls.clear();
  EXPECT_EQ(Io(Op::kRead, 1, 0, 0, 1), Status::kVolumeFailure);
  EXPECT_EQ(Io(Op::kWrite, 1, 0, 0, 1), Status::kVolumeFailure);
  EXPECT_TRUE(io->calls.empty());
}

TEST_F(VolumePath, WhatMayOnlyBeReadIsAWriteProtectedDisk) {
  for (bool blockDevice : {false, true}) {
    SCOPED_TRACE(blockDevice ? "block device" : "file");
    CloseDevice(bench.io);
    Attach(blockDevice);
    // Attach opens the volume while writing is still allowed. Closing and reopening it after
    // writeRefused is set brings out the fall back from a read-write open to a read-only one.
    CloseDevice(bench.io);
    io->writeRefused = true;
    io->calls.clear();
    OpenDevice(bench.io);
    ASSERT_TRUE(bench.disk.IsOpen());
    const std::string open = blockDevice ? "open direct" : "open";
    EXPECT_EQ(io->calls, (std::vector<std::string>{open, open + " ro"}));
    io->calls.clear();
    EXPECT_EQ(Io(Op::kRead, 18, 0, 0, 1), Status::kOk);
    EXPECT_EQ(Io(Op::kVerify, 18, 0, 0, 1), Status::kOk);
    EXPECT_EQ(Io(Op::kWrite, 1, 0, 0, 1),
              Status::kWriteProtected);  // write protected, not the volume path's 255
    // A block device cannot format tracks at all, and that answer comes before write protection.
    EXPECT_EQ(FormatRequest(bench.io, 1, 0),
              blockDevice ? Status::kResetFailed : Status::kWriteProtected);
    const std::string read = "pread 7 0 9216";
    // One entry is the read and the other the verify, both of 18 sectors from byte 0.
    EXPECT_EQ(io->calls, (std::vector<std::string>{read, read}));  // nothing written or locked
  }
}

TEST_F(VolumePath, BlockDeviceOpensDirectAndCannotFormat) {
  Attach(true);
  EXPECT_FALSE(bench.disk.GetBackend()->CanFormatTracks());
  EXPECT_EQ(FormatRequest(bench.io, 1, 0), Status::kResetFailed);
  EXPECT_TRUE(io->calls.empty());
  EXPECT_EQ(Io(Op::kRead, 18, 3, 0, 1), Status::kOk);
  // Track 3, head 0 has six sides before it: 6 * 9216 = 55296.
  EXPECT_EQ(io->calls, std::vector<std::string>{"pread 7 55296 9216"});
  EXPECT_EQ(bench.state.SectorBuffer[9215], 0x5A);  // copied out of the aligned buffer
}

// Works on a real file whose name holds the process id, so test processes running at the same time
// don't share it.
class VolumeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path =
        (std::filesystem::temp_directory_path() / ("volume_" + std::to_string(getpid()) + ".img"))
            .string();
  }
  // Removing a file that is already gone is no error, so a test may delete it itself.
  void TearDown() override { std::filesystem::remove(path); }
  // Opening the stream truncates an older file, so Make can be called again with a smaller size.
  // The stream is a temporary, closed and flushed when the statement ends.
  void Make(std::size_t size) {
    std::ofstream(path, std::ios::binary).write(std::string(size, '\0').data(), long(size));
  }
  std::string path;
};

TEST_F(VolumeFile, ImageFileFormatsASideWithTheFiller) {
  Make(disk::kGeometry1440.Bytes());
  EXPECT_EQ(Volume::CheckVolume(path, false), "");
  Volume volume(path, false);
  ASSERT_TRUE(volume.Open());
  EXPECT_TRUE(volume.CanFormatTracks());
  EXPECT_EQ(volume.FormatSide(0, 2, 1, {}), Status::kOk);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // Track 2, head 1 begins after 90 sectors, at byte 46080. The bytes just before and just after
  // the side's 9216 must keep the zeros written by Make.
  const std::size_t side = (2 * 36 + 18) * 512;
  EXPECT_EQ(bytes[side - 1], 0);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[side]), kFormatFiller);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[side + 9215]), kFormatFiller);
  EXPECT_EQ(bytes[side + 9216], 0);
}

TEST_F(VolumeFile, WrongSizeOrMissingIsRefusedWithAClearMessage) {
  // An empty file, and one byte either side of the 1474560 bytes of a 1.44 MB disk.
  for (std::size_t size : {std::size_t{0}, std::size_t{1474559}, std::size_t{1474561}}) {
    Make(size);
    const std::string error = Volume::CheckVolume(path, false);
    EXPECT_NE(error.find(std::to_string(size) + " bytes, not a 3.5-inch disk"), std::string::npos)
        << error;
  }
  std::filesystem::remove(path);
  EXPECT_NE(Volume::CheckVolume(path, false).find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace sx::disk
