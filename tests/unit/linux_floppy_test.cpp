/*
 * Tests LinuxFloppy, which answers BIOS-style requests through the Linux floppy driver, without
 * needing a drive. FakeDriver implements the FloppyDriver interface over a disk in memory; a test
 * sets its fields, sends requests to the LinuxFloppy, then compares the status, the data and the
 * calls the fake noted. LinuxFloppy owns the fake, so tests keep a plain pointer or reference to
 * it that lasts as long as the backend. Transfers need an Open first, because it sets the geometry
 * from which the fake works out positions. Both ways to the disk are covered, the block interface
 * and raw controller commands, the latter when rawAvailable is set before Open.
 */
#include "disk/backends/linux_floppy.h"

#include <fcntl.h>
#include <linux/fdreg.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "disk/backends/floppy_media.h"
#include "disk/bios.h"
#include "disk/disk_format.h"

namespace sx::disk {
namespace {

// The handle the fake gives out. Its methods ignore the handle passed to them, so the value just
// has to be non-negative, as negative results are errors.
constexpr int kFd = 7;

// A scripted answer of the controller to one raw read or write. The reply's C, H, R name the
// sector the command stopped at, as the controller's result phase does.
struct RawAnswer {
  // Result of the call itself, 0 or a negative errno. The tables below fill this struct by
  // position, so the order of its fields matters.
  int rc = 0;
  std::uint8_t st0 = 0, st1 = 0, st2 = 0;
  int sectorsDone = 0;
  // Added to the command's flags on return, where the driver reports failures and disk changes.
  unsigned flagsOut = 0;
  int dmaExtra =
      0;  // sectors the DMA moved past those done (a data CRC error moves the failing one)
  int replySector = 0;  // R; 0: the sector after those done
  int replyTrack = -1;  // C; -1: the command's cylinder
  int replyCount = 7;   // ST0, ST1, ST2, C, H, R, N
};

// Plays the Linux floppy driver over an in-memory disk the way the kernel answers: a change
// shows as FD_DISK_CHANGED until the driver revalidates the disk (a flush, or a geometry call,
// which the kernel follows with an invalidation) and as FD_DISK_NEWCHANGE while the drive's
// change line is active, which the seek of a transfer clears when a disk is in; a transfer
// fails while FD_DISK_CHANGED shows, and one without a disk sets it again. A track buffer keeps
// the last side touched (including the data of a failed write) until the next flush.
class FakeDriver final : public FloppyDriver {
 public:
  // The array keeps the size of a 1.44 MB disk whatever mediumSectorsPerSide says, so tests with a
  // denser medium must stay within that size.
  FakeDriver() : disk(disk::kGeometry1440.Bytes()), trackBuffer(disk::kGeometry1440.SideBytes()) {
    // Gives neighbouring sectors different bytes, so a transfer from the wrong place shows. The
    // value rises by 7 a sector: sector 0 starts with 0, sector 1 with 7, sector 2 with 14, and
    // the starting values repeat after 256 sectors.
    for (std::size_t i = 0; i < disk.size(); ++i)
      disk[i] = static_cast<std::uint8_t>(i * 7 / 512);
    // Major 2 is the Linux floppy driver's block device number. The start-up check compares such
    // numbers to recognise the drive under another path.
    nodes["/dev/fd0"] = makedev(2, 0);
  }

  // The medium and the drive.
  std::vector<std::uint8_t> disk;
  bool present = true, writable = true;
  // Independent of lineActive: a flush or a geometry call can clear this one while the line stays
  // active until a transfer seeks.
  bool changedBit = false;  // FD_DISK_CHANGED
  bool lineActive = false;  // the change line: FD_DISK_NEWCHANGE
  // FD_VERIFY: write protection not sensed since the last change; the driver reports the
  // old FD_DISK_WRITABLE until the next seek.
  bool protectionUnknown = false;
  // The medium's data rate (the controller's rate code; -1: a blank disk, nothing reads at any
  // rate) and its sectors a side: a read at another rate, or of a sector past the side's last,
  // fails with EIO as the controller fails it.
  int mediumRate = 0x00;
  int mediumSectorsPerSide = 18;

  // Ejecting and inserting raise the same two flags; what tells them apart is whether a later
  // flush can clear changedBit, which takes a disk in the drive.
  void Eject() {
    present = false;
    changedBit = lineActive = true;
  }
  void Insert() {
    present = true;
    changedBit = lineActive = true;
  }
  // Indexes count over the whole 1.44 MB disk, (track * 2 + head) * 18 + sector - 1. Track 3, head
  // 0, sector 5 is 3 * 36 + 4 = 112.
  std::set<int> badReads, badWrites;  // 0-based sector indexes failing with EIO
  // Used both for a sector in badWrites and for a write to a protected disk.
  int writeErrno = EIO;
  // Must not exceed the bytes asked for, since that many are copied as they are. A short read
  // skips badReads and the track buffer.
  long long shortRead = -1;  // when >= 0, a read returns this many bytes
  // The drive type given by GetDriveParams. In the tables below 3 is a 720 KB drive, 4 a 1.44 MB
  // one, 5 and 6 reach the 2.88 MB rate, and 2 is a 1.2 MB drive.
  int cmos = 4;
  std::string driveType = "H1440";
  // Positive errno values, returned negated; 0 lets the call succeed.
  int openError = 0, resetError = 0, formatError = 0;
  bool rawAvailable = false;
  // Taken from the front, one for each raw command other than FD_VERSION and FD_READID. With the
  // queue empty a command succeeds in full.
  std::deque<RawAnswer> rawAnswers;
  std::string mounts;
  std::map<std::string, dev_t> nodes;
  std::string group = "floppy";

  // What the backend asked.
  std::vector<std::string> calls;
  int openFlags = 0;
  floppy_struct geometry{};
  // The driver's retry limits before the backend touches them. The last one, reporting, must
  // survive the backend's change to abort.
  floppy_max_errors limits{3, 1, 2, 0, 2};
  std::vector<floppy_raw_cmd> rawCommands;
  std::vector<format_descr> formats;
  // How the disk was looked at: "set NAME" for a geometry, "read OFFSET" for a read,
  // "readid RATE" for a raw READ ID.
  std::vector<std::string> looks;

  // The call is noted before it can fail, so failed opens count too; the start-up test relies on
  // this when it pairs opens with closes.
  int Open(const std::string& path, int flags) override {
    calls.push_back("open " + path);
    openFlags = flags;
    return openError ? -openError : kFd;
  }
  void Close(int) override { calls.push_back("close"); }
  int GetDriveParams(int, floppy_drive_params& params) override {
    params = {};
    params.cmos = static_cast<signed char>(cmos);
    return 0;
  }
  int GetDriveType(int, std::string& name) override {
    name = driveType;
    return 0;
  }
  // Acknowledges a pending change even with the drive empty; the next transfer then finds no disk
  // and raises it again.
  int SetGeometry(int, const floppy_struct& g) override {
    calls.push_back("setprm");
    looks.push_back(std::string("set ") + (g.name ? g.name : "?"));
    geometry = g;
    changedBit = false;
    return 0;
  }
  int GetMaxErrors(int, floppy_max_errors& l) override {
    l = limits;
    return 0;
  }
  int SetMaxErrors(int, const floppy_max_errors& l) override {
    limits = l;
    return 0;
  }
  // Forgets the buffered side, so the next read loads it from the disk again. The change stays
  // visible when no disk is in, and lineActive is left for the seek of a transfer to clear.
  int Flush(int) override {
    calls.push_back("flush");
    bufferedSide = -1;
    changedBit = !present;
    return 0;
  }
  int Reset(int) override {
    calls.push_back("reset");
    return -resetError;
  }
  // Builds the flags from the present state. While protectionUnknown is set, a protected disk
  // still shows as writable, so a caller that trusts this poll alone is misled until the next
  // seek.
  int PollDriveState(int, floppy_drive_struct& state) override {
    state = {};
    if (changedBit) state.flags |= FD_DISK_CHANGED;
    if (lineActive) state.flags |= FD_DISK_NEWCHANGE;
    if (present && (writable || protectionUnknown)) state.flags |= FD_DISK_WRITABLE;
    return 0;
  }
  int FormatBegin(int) override {
    calls.push_back("fmtbeg");
    return 0;
  }
  int FormatTrack(int, const format_descr& side) override {
    calls.push_back("fmttrk " + std::to_string(side.track) + " " + std::to_string(side.head));
    formats.push_back(side);
    return -formatError;
  }
  int FormatEnd(int) override {
    calls.push_back("fmtend");
    return 0;
  }
  // The command is stored after Answer has run, so tests see its final state: the length left
  // over, the reply and the flags added on return.
  int RawCommand(int, floppy_raw_cmd& command) override {
    if (!rawAvailable) return -EOPNOTSUPP;
    const int rc = Answer(command);
    rawCommands.push_back(command);
    return rc;
  }
  int Answer(floppy_raw_cmd& command) {
    if (command.cmd[0] == FD_VERSION) {
      command.reply_count = 1;
      command.reply[0] = 0x90;
      return 0;
    }
    if (command.cmd[0] == FD_READID) {
      looks.push_back("readid " + std::to_string(command.rate));
      // Compares the low two bits of the rate, since the 2.88 MB format carries a further bit:
      // 0x43 (67) still matches a medium rate of 3.
      const bool found = present && mediumRate >= 0 && (command.rate & 0x03) == mediumRate;
      command.reply_count = 7;
      command.reply[0] = found ? 0x00 : 0x40;
      command.reply[1] = found ? 0 : ST1_MAM;
      // Bytes 5 and 6 are R and N of the ID field: sector 1, and size code 2 for 512 bytes.
      command.reply[5] = 1;
      command.reply[6] = 2;
      if (!found) command.flags |= FD_RAW_FAILURE;
      return found ? 0 : -EIO;
    }
    RawAnswer answer;
    // The command names its first sector in byte 4 and its last in byte 6: sectors 17 to 18 make a
    // count of 2.
    const int count = command.cmd[6] - command.cmd[4] + 1;
    answer.sectorsDone = count;
    if (!rawAnswers.empty()) {
      answer = rawAnswers.front();
      rawAnswers.pop_front();
    }
    // The 0-based sector on the disk, worked out with the geometry last set and not a fixed 18
    // sectors. For track 0, head 1, sector 17 at 18 a side it is 18 + 16 = 34.
    const std::int64_t first =
        (std::int64_t{command.cmd[2]} * 2 + command.cmd[3]) * geometry.sect + command.cmd[4] - 1;
    const std::size_t bytes = static_cast<std::size_t>(answer.sectorsDone) * 512;
    // A failing sector's data can reach memory although the sector does not count as done. With 2
    // done and 1 extra, a read copies 1536 bytes, while a write stores just the 1024 of the
    // finished sectors.
    const std::size_t dmaBytes = bytes + static_cast<std::size_t>(answer.dmaExtra) * 512;
    auto* data = static_cast<std::uint8_t*>(command.data);
    if (command.cmd[0] == FD_READ) std::memcpy(data, &disk[first * 512], dmaBytes);
    if (command.cmd[0] == FD_WRITE) std::memcpy(&disk[first * 512], data, bytes);
    // On return the length is what the DMA did not move, so 0 means a whole transfer. The backend
    // can compare it with the sector the reply names.
    command.length -= static_cast<long>(dmaBytes);
    command.reply_count = static_cast<unsigned char>(answer.replyCount);
    command.reply[0] = answer.st0;
    command.reply[1] = answer.st1;
    command.reply[2] = answer.st2;
    command.reply[3] =
        static_cast<unsigned char>(answer.replyTrack >= 0 ? answer.replyTrack : command.cmd[2]);
    command.reply[4] = command.cmd[3];
    // With no sector scripted, R is the one after those done: a command from sector 3 with 2 done
    // stops at 5.
    command.reply[5] = static_cast<unsigned char>(
        answer.replySector ? answer.replySector : command.cmd[4] + answer.sectorsDone);
    command.reply[6] = command.cmd[5];
    command.flags |= answer.flagsOut;
    return answer.rc;
  }

  // The checks go from the drive to the medium to the single sector, as a real access would fail:
  // change or empty drive first, then the rate, then a sector the track does not have, then bad
  // sectors. The call is noted before them all, so failed looks at the disk appear in the lists.
  long long PRead(int, void* data, std::size_t bytes, off_t offset) override {
    calls.push_back("pread " + std::to_string(offset) + " " + std::to_string(bytes));
    looks.push_back("read " + std::to_string(offset));
    if (!Seek()) return -EIO;
    if (mediumRate < 0 || (geometry.rate & 0x03) != mediumRate) return -EIO;
    // Tests the sector the read starts at. Offset 10240 with 21 sectors a side is sector 10240 /
    // 512 % 21 + 1 = 21, which a medium of 18 refuses.
    if (geometry.sect > 0 &&
        static_cast<int>(offset / 512 % geometry.sect) + 1 > mediumSectorsPerSide)
      return -EIO;
    if (shortRead >= 0) {
      std::memcpy(data, &disk[offset], static_cast<std::size_t>(shortRead));
      return shortRead;
    }
    // One bad sector fails the whole read before a byte is copied, so the caller learns nothing of
    // where it was.
    for (std::size_t s = offset / 512; s < (offset + bytes) / 512; ++s) {
      if (badReads.count(static_cast<int>(s))) return -EIO;
    }
    auto* out = static_cast<std::uint8_t*>(data);
    for (std::size_t done = 0; done < bytes; done += 512) {
      const std::size_t at = offset + done;
      const int side = static_cast<int>(at / disk::kGeometry1440.SideBytes());
      // The whole side is loaded when the buffer holds another one; otherwise the bytes come from
      // the buffer, even if the disk has changed underneath. That is the stale data a flush has to
      // prevent.
      if (side != bufferedSide) {
        std::memcpy(trackBuffer.data(), &disk[side * disk::kGeometry1440.SideBytes()],
                    disk::kGeometry1440.SideBytes());
        bufferedSide = side;
      }
      std::memcpy(out + done, &trackBuffer[at % disk::kGeometry1440.SideBytes()], 512);
    }
    return static_cast<long long>(bytes);
  }
  long long PWrite(int, const void* data, std::size_t bytes, off_t offset) override {
    calls.push_back("pwrite " + std::to_string(offset) + " " + std::to_string(bytes));
    if (!Seek()) return -EIO;
    // Comes after the seek, which has just settled protectionUnknown, so a poll after this failure
    // reports the protection truthfully.
    if (!writable) return -writeErrno;
    const auto* in = static_cast<const std::uint8_t*>(data);
    // The data goes through the track buffer, which keeps it even when the disk refuses it.
    const int side = static_cast<int>(offset / disk::kGeometry1440.SideBytes());
    if (side != bufferedSide) {
      std::memcpy(trackBuffer.data(), &disk[side * disk::kGeometry1440.SideBytes()],
                  disk::kGeometry1440.SideBytes());
      bufferedSide = side;
    }
    std::memcpy(&trackBuffer[offset % disk::kGeometry1440.SideBytes()], in,
                std::min<std::size_t>(bytes, disk::kGeometry1440.SideBytes()));
    // A refused write returns before the disk is touched, though the track buffer already holds
    // the new data. The two differ until a flush.
    for (std::size_t s = offset / 512; s < (offset + bytes) / 512; ++s) {
      if (badWrites.count(static_cast<int>(s))) return -writeErrno;
    }
    std::memcpy(&disk[offset], in, bytes);
    return static_cast<long long>(bytes);
  }

  std::string MountTable() override { return mounts; }
  int BlockDeviceNumber(const std::string& path, dev_t& device) override {
    const auto it = nodes.find(path);
    if (it == nodes.end()) return -ENOENT;
    device = it->second;
    return 0;
  }
  std::string GroupOwner(const std::string&) override { return group; }

  // Finds an exact match at or after from, or -1. Tests use the index to look at the calls next to
  // it, so they first assert that it is in range.
  int CallIndex(const std::string& call, int from = 0) const {
    for (int i = from; i < static_cast<int>(calls.size()); ++i) {
      if (calls[i] == call) return i;
    }
    return -1;
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }

 private:
  // The start of a transfer: refused while a change is unacknowledged; the seek clears the
  // change line when a disk is in, and finds the drive empty otherwise.
  bool Seek() {
    // A pending change refuses the transfer and stays pending: repeating the request does not
    // clear it, a flush or a geometry call must come between.
    if (changedBit) return false;
    if (!present) {
      changedBit = true;
      return false;
    }
    lineActive = false;
    protectionUnknown = false;
    return true;
  }
  // Side number over the whole disk, track * 2 + head, with -1 for an empty buffer.
  int bufferedSide = -1;
  std::vector<std::uint8_t> trackBuffer;
};

class LinuxFloppyTest : public ::testing::Test {
 protected:
  // Two sides of room, filled with 0xAA so that bytes a request should leave alone can be
  // recognised afterwards.
  LinuxFloppyTest() : buffer(2 * disk::kGeometry1440.SideBytes(), 0xAA) {
    auto owned = std::make_unique<FakeDriver>();
    // Taken before the move: the object stays where it is and only its owner changes.
    fake = owned.get();
    floppy = std::make_unique<LinuxFloppy>("/dev/fd0", std::move(owned));
  }

  Status Io(int function, int track, int head, int sector, int count) {
    BiosRequest request;
    request.function = function;
    request.track = track;
    request.head = head;
    request.sector = sector;
    request.count = count;
    return floppy->Request(request, buffer);
  }
  // What the medium itself holds, past the track buffer and the backend. The 18 sectors a side are
  // fixed here, so it serves the 1.44 MB tests.
  std::vector<std::uint8_t> DiskBytes(int track, int head, int sector, int count) const {
    const std::size_t at = static_cast<std::size_t>((track * 2 + head) * 18 + sector - 1) * 512;
    return {fake->disk.begin() + at, fake->disk.begin() + at + count * 512};
  }
  // Counts sectors from the start of the buffer, whatever sector of the disk the request began at.
  std::vector<std::uint8_t> BufferBytes(int fromSector, int count) const {
    return {buffer.begin() + fromSector * 512, buffer.begin() + (fromSector + count) * 512};
  }

  FakeDriver* fake;
  std::unique_ptr<LinuxFloppy> floppy;
  std::vector<std::uint8_t> buffer;
};

TEST_F(LinuxFloppyTest, OpenSetsTheFormatAndCutsTheDriverRetries) {
  ASSERT_TRUE(floppy->Open());
  // The access mode is masked with O_ACCMODE since it is a field and not a set of separate bits.
  EXPECT_EQ(fake->openFlags & (O_ACCMODE | O_EXCL | O_NDELAY | O_DIRECT),
            O_RDWR | O_EXCL | O_NDELAY | O_DIRECT);
  EXPECT_EQ(fake->geometry.size, 2880u);
  EXPECT_EQ(fake->geometry.sect, 18u);
  EXPECT_EQ(fake->geometry.head, 2u);
  EXPECT_EQ(fake->geometry.track, 80u);
  EXPECT_EQ(fake->geometry.stretch, 0u);
  EXPECT_EQ(fake->geometry.rate, 0x00);
  EXPECT_EQ(fake->geometry.gap, 0x1B);
  EXPECT_EQ(fake->geometry.fmt_gap, 0x6C);
  // The backend has to read the limits, change abort and write them back; a struct filled from
  // scratch would lose the reporting value.
  EXPECT_EQ(fake->limits.abort, 0u);
  EXPECT_EQ(fake->limits.reporting, 2u);  // the driver's own setting is kept
  EXPECT_FALSE(floppy->UsesRawCommands());
  floppy->Close();
  EXPECT_FALSE(floppy->IsOpen());
  EXPECT_EQ(ToNumber(Io(bios::kRead, 0, 0, 1, 1)), bios::kRead);  // closed: the function number
}

TEST_F(LinuxFloppyTest, ReadReachesTheMediumThroughAFlushedTrackBuffer) {
  ASSERT_TRUE(floppy->Open());
  ASSERT_EQ(Io(bios::kRead, 5, 1, 1, 18), Status::kOk);
  EXPECT_EQ(BufferBytes(0, 18), DiskBytes(5, 1, 1, 18));
  // Track 5, head 1 begins at sector index (5 * 2 + 1) * 18 = 198, byte 101376, and 18 sectors are
  // 9216 bytes. The call right before the read must be the flush.
  const int read = fake->CallIndex("pread 101376 9216");
  ASSERT_GT(read, 0);
  EXPECT_EQ(fake->calls[read - 1], "flush");

  // The disk now holds other data than the driver's track buffer: the next read must see it.
  std::fill_n(fake->disk.begin() + 101376 + 512, 512, 0x5C);
  ASSERT_EQ(Io(bios::kRead, 5, 1, 2, 1), Status::kOk);
  EXPECT_EQ(BufferBytes(0, 1), std::vector<std::uint8_t>(512, 0x5C));
}

TEST_F(LinuxFloppyTest, VerifyReachesTheMediumAndMovesNoData) {
  ASSERT_TRUE(floppy->Open());
  ASSERT_EQ(Io(bios::kVerify, 1, 1, 18, 1), Status::kOk);
  // Sector index (1 * 2 + 1) * 18 + 17 = 71, byte 36352. The verify is a real read of the medium
  // whose data must not reach the caller's buffer.
  const int read = fake->CallIndex("pread 36352 512");
  ASSERT_GT(read, 0);
  EXPECT_EQ(fake->calls[read - 1], "flush");
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(2 * disk::kGeometry1440.SideBytes(), 0xAA));
  fake->badReads = {(1 * 2 + 1) * 18 + 17};
  EXPECT_EQ(Io(bios::kVerify, 1, 1, 18, 1), Status::kCrcError);
}

TEST_F(LinuxFloppyTest, FailedReadLeavesTheBufferAlone) {
  ASSERT_TRUE(floppy->Open());
  fake->badReads = {3 * 36 + 4};
  EXPECT_EQ(Io(bios::kRead, 3, 0, 1, 18), Status::kCrcError);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(2 * disk::kGeometry1440.SideBytes(), 0xAA));
  // The block interface fails the whole read (EIO) without saying where.
  EXPECT_EQ(floppy->LastReadStop(), ReadStop::NotKnown());
}

TEST_F(LinuxFloppyTest, ShortReadKeepsTheWholeSectorsBeforeIt) {
  ASSERT_TRUE(floppy->Open());
  // Three whole sectors and 100 bytes of a fourth: the partial sector must be dropped, so the stop
  // is 3 and the buffer keeps its 0xAA from there on.
  fake->shortRead = 3 * 512 + 100;
  EXPECT_EQ(Io(bios::kRead, 2, 0, 1, 9), Status::kSectorNotFound);
  EXPECT_EQ(BufferBytes(0, 3), DiskBytes(2, 0, 1, 3));
  EXPECT_EQ(BufferBytes(3, 6), std::vector<std::uint8_t>(6 * 512, 0xAA));
  EXPECT_EQ(floppy->LastReadStop(), ReadStop::At(3));
  // A short verify keeps nothing and says nothing; a refusal before the transfer neither.
  EXPECT_EQ(Io(bios::kVerify, 2, 0, 1, 9), Status::kSectorNotFound);
  EXPECT_EQ(floppy->LastReadStop(), ReadStop::NotKnown());
  // Sets a known stop again, so that the refused read after the eject is seen to clear it and not
  // just to find it clear.
  EXPECT_EQ(Io(bios::kRead, 2, 0, 1, 9), Status::kSectorNotFound);
  fake->Eject();
  EXPECT_EQ(Io(bios::kRead, 2, 0, 1, 9), Status::kDiskChanged);
  EXPECT_EQ(floppy->LastReadStop(), ReadStop::NotKnown());
}

TEST_F(LinuxFloppyTest, WriteIsOneWholeTransfer) {
  ASSERT_TRUE(floppy->Open());
  std::fill_n(buffer.begin(), 3 * 512, 0x42);
  ASSERT_EQ(Io(bios::kWrite, 10, 1, 4, 3), Status::kOk);
  // Counts one pwrite of 1536 bytes at index (10 * 2 + 1) * 18 + 3 = 381: the three sectors must
  // go in a single call.
  EXPECT_EQ(fake->Count("pwrite " + std::to_string(((10 * 2 + 1) * 18 + 3) * 512) + " 1536"), 1);
  EXPECT_EQ(DiskBytes(10, 1, 4, 3), std::vector<std::uint8_t>(3 * 512, 0x42));
}

TEST_F(LinuxFloppyTest, FailedWriteDoesNotShowInLaterReads) {
  ASSERT_TRUE(floppy->Open());
  const auto before = DiskBytes(4, 0, 1, 18);
  // Index 154 is track 4, head 0, sector 11, in the middle of the side written below.
  fake->badWrites = {4 * 36 + 10};
  std::fill_n(buffer.begin(), disk::kGeometry1440.SideBytes(), 0x33);
  EXPECT_EQ(Io(bios::kWrite, 4, 0, 1, 18), Status::kCrcError);
  const int write = fake->CallIndex("pwrite 73728 9216");
  ASSERT_GE(write, 0);
  // The flush must follow the failed write at once. The fake's track buffer still holds 0x33 for
  // the side, data the disk refused, and a read served from it would show a write that did not
  // happen.
  EXPECT_EQ(fake->CallIndex("flush", write), write + 1);
  ASSERT_EQ(Io(bios::kRead, 4, 0, 1, 18), Status::kOk);
  EXPECT_EQ(BufferBytes(0, 18), before);
}

TEST_F(LinuxFloppyTest, WriteProtectedDiskFailsWritesAndFormatsOnly) {
  ASSERT_TRUE(floppy->Open());
  fake->writable = false;
  EXPECT_EQ(Io(bios::kWrite, 0, 0, 1, 1), Status::kWriteProtected);
  // The protection is seen in the drive state beforehand, so no write is sent. Likewise the format
  // below must not begin a session.
  EXPECT_EQ(fake->Count("pwrite 0 512"), 0);
  std::vector<std::uint8_t> fields(disk::AddressFieldBytes(disk::kGeometry1440));
  EXPECT_EQ(floppy->FormatSide(0, 3, 0, fields), Status::kWriteProtected);
  EXPECT_EQ(fake->Count("fmtbeg"), 0);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);
  EXPECT_TRUE(floppy->WriteProtected());
}

TEST_F(LinuxFloppyTest, ProtectionSensedOnlyAtTheWriteIsStillReportedAsProtection) {
  ASSERT_TRUE(floppy->Open());
  fake->writable = false;
  // The poll before the write still says writable, so the write goes out and fails with a plain
  // EIO. Only the state after its seek shows the protection, so the backend must look again before
  // it calls this a data error.
  fake->protectionUnknown = true;
  fake->writeErrno = EIO;
  EXPECT_EQ(Io(bios::kWrite, 0, 0, 1, 1), Status::kWriteProtected);
  EXPECT_EQ(fake->Count("pwrite 0 512"), 1);
}

TEST_F(LinuxFloppyTest, WriteRefusedByTheDriverAsReadOnly) {
  ASSERT_TRUE(floppy->Open());
  // The disk stays writable in the drive state, so here the errno alone has to lead to
  // kWriteProtected.
  fake->badWrites = {0};
  for (int error : {EROFS, EPERM}) {
    fake->writeErrno = error;
    EXPECT_EQ(Io(bios::kWrite, 0, 0, 1, 1), Status::kWriteProtected) << error;
  }
}

TEST_F(LinuxFloppyTest, ChangedDiskAnswersSixOnceThenReadsTheNewDisk) {
  ASSERT_TRUE(floppy->Open());
  const int geometrySets = fake->Count("setprm");
  std::fill(fake->disk.begin(), fake->disk.end(), 0x77);
  fake->Insert();
  EXPECT_TRUE(floppy->DiskChangeLine());
  // The first request after a change reports it and moves no data, so a caller cannot mistake the
  // new disk for the old one. The request after it is served from the new disk.
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(BufferBytes(0, 1), std::vector<std::uint8_t>(512, 0xAA));
  EXPECT_GT(fake->Count("setprm"), geometrySets);  // the driver forgot the format
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);
  EXPECT_EQ(BufferBytes(0, 1), std::vector<std::uint8_t>(512, 0x77));
  EXPECT_FALSE(floppy->DiskChangeLine());
  EXPECT_EQ(Io(bios::kWrite, 0, 0, 1, 1), Status::kOk);
}

TEST_F(LinuxFloppyTest, EmptyDriveAnswersSixThenNoDiskUntilADiskIsInserted) {
  ASSERT_TRUE(floppy->Open());
  fake->Eject();
  EXPECT_TRUE(floppy->DiskChangeLine());
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged);
  // The change is reported once; with the drive still empty, later requests answer kTimeout.
  // Inserting a disk counts as a new change, so kDiskChanged comes once more before the first good
  // read.
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kTimeout);
  EXPECT_EQ(Io(bios::kWrite, 0, 0, 1, 1), Status::kTimeout);
  EXPECT_EQ(Io(bios::kVerify, 0, 0, 1, 1), Status::kTimeout);
  std::vector<std::uint8_t> fields(disk::AddressFieldBytes(disk::kGeometry1440));
  EXPECT_EQ(floppy->FormatSide(0, 1, 0, fields), Status::kTimeout);
  fake->Insert();
  EXPECT_EQ(Io(bios::kVerify, 0, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);
}

TEST_F(LinuxFloppyTest, ChangeSeenWhileClosedIsReportedAfterTheNextOpen) {
  ASSERT_TRUE(floppy->Open());
  floppy->Close();
  // The change happens between the two opens, and Open itself reads the disk to find its format.
  // It must not swallow the change: the first request still has to report it.
  fake->Insert();
  ASSERT_TRUE(floppy->Open());
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);
}

TEST_F(LinuxFloppyTest, FormatSideThroughTheDriver) {
  ASSERT_TRUE(floppy->Open());
  std::vector<std::uint8_t> fields(disk::AddressFieldBytes(disk::kGeometry1440));
  ASSERT_EQ(floppy->FormatSide(0, 7, 1, fields), Status::kOk);
  // The session has a fixed order: begin, the side, end, then a flush, so that a later read does
  // not see the side as it was before the format.
  const int begin = fake->CallIndex("fmtbeg");
  ASSERT_GE(begin, 0);
  EXPECT_EQ(fake->calls[begin + 1], "fmttrk 7 1");
  EXPECT_EQ(fake->calls[begin + 2], "fmtend");
  EXPECT_EQ(fake->calls[begin + 3], "flush");

  fake->formatError = EIO;
  EXPECT_EQ(floppy->FormatSide(0, 8, 0, fields), Status::kCrcError);
  EXPECT_EQ(fake->Count("fmtend"), 2);  // the session ends after a failed side too
}

TEST_F(LinuxFloppyTest, ResetThroughTheDriver) {
  ASSERT_TRUE(floppy->Open());
  EXPECT_EQ(Io(bios::kReset, 0, 0, 0, 0), Status::kOk);
  EXPECT_EQ(fake->Count("reset"), 1);
  fake->resetError = EIO;
  EXPECT_EQ(Io(bios::kReset, 0, 0, 0, 0), Status::kCrcError);
}

TEST_F(LinuxFloppyTest, ASeekRecalibratesAndSeeksBackOrResetsTheController) {
  // Raw commands: RECALIBRATE, then SEEK back (from track 0 by way of track 1).
  struct Case {
    int track, head;
    std::vector<std::vector<std::uint8_t>> commands;
  };
  // Byte 1 of a seek carries the head in bit 2, so head 1 gives 0x04. After a recalibrate the head
  // already stands on track 0 and a seek there would not step, hence the detour by track 1.
  const Case cases[] = {
      {12, 1, {{FD_RECALIBRATE, 0}, {FD_SEEK, 0x04, 12}}},
      {0, 0, {{FD_RECALIBRATE, 0}, {FD_SEEK, 0x00, 1}, {FD_SEEK, 0x00, 0}}},
  };
  fake->rawAvailable = true;
  ASSERT_TRUE(floppy->Open());
  for (const Case& c : cases) {
    // Commands sent before this point, the open's among them, are left out of the comparison.
    const std::size_t sent = fake->rawCommands.size();
    EXPECT_EQ(Io(bios::kSeek, c.track, c.head, 1, 0), Status::kOk);
    std::vector<std::vector<std::uint8_t>> commands;
    for (std::size_t i = sent; i < fake->rawCommands.size(); ++i) {
      const floppy_raw_cmd& command = fake->rawCommands[i];
      commands.emplace_back(command.cmd, command.cmd + command.cmd_count);
      EXPECT_TRUE(command.flags & FD_RAW_INTR);
    }
    EXPECT_EQ(commands, c.commands) << c.track;
  }
  EXPECT_EQ(fake->Count("reset"), 0);
  EXPECT_EQ(Io(bios::kSeek, 80, 0, 1, 0), Status::kBadCommand);
}

// The block interface has no seek: a controller reset, so the driver recalibrates the drive at
// its next access, whose own seek brings the head back.
TEST_F(LinuxFloppyTest, ASeekOnTheBlockInterfaceResetsTheController) {
  ASSERT_TRUE(floppy->Open());
  ASSERT_FALSE(floppy->UsesRawCommands());
  EXPECT_EQ(Io(bios::kSeek, 12, 0, 1, 0), Status::kOk);
  EXPECT_EQ(fake->Count("reset"), 1);
  EXPECT_EQ(Io(bios::kSeek, 80, 0, 1, 0), Status::kBadCommand);
  EXPECT_EQ(fake->Count("reset"), 1);
}

TEST_F(LinuxFloppyTest, RequestsOutsideTheDiskOrMalformed) {
  ASSERT_TRUE(floppy->Open());
  // Without this the look at sector 1 during Open would count as a read at offset 0 in the last
  // check.
  fake->calls.clear();  // the open looked at sector 1
  // Well formed but running past the last sector of the disk, so the answer is kSectorNotFound.
  // The requests below are malformed in themselves and answer kBadCommand.
  EXPECT_EQ(Io(bios::kRead, 79, 1, 18, 2), Status::kSectorNotFound);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 0, 1), Status::kBadCommand);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 19, 1), Status::kBadCommand);
  EXPECT_EQ(Io(bios::kRead, 0, 2, 1, 1), Status::kBadCommand);
  EXPECT_EQ(Io(bios::kWrite, 0, 0, 1, 0), Status::kBadCommand);
  EXPECT_EQ(Io(0x08, 0, 0, 1, 1), Status::kBadCommand);
  EXPECT_EQ(fake->Count("pread 0 512"), 0);
}

TEST_F(LinuxFloppyTest, RawCommandsAreProbedOnceAndCarryTheRequest) {
  fake->rawAvailable = true;
  ASSERT_TRUE(floppy->Open());
  // The second open must not probe again, which leaves FD_VERSION as the single raw command so
  // far.
  ASSERT_TRUE(floppy->Open());
  EXPECT_TRUE(floppy->UsesRawCommands());
  ASSERT_EQ(fake->rawCommands.size(), 1u);
  EXPECT_EQ(fake->rawCommands[0].cmd[0], FD_VERSION);

  // A run from the end of track 0 head 1 into track 1 head 0 is one command per side.
  ASSERT_EQ(Io(bios::kRead, 0, 1, 17, 4), Status::kOk);
  ASSERT_EQ(fake->rawCommands.size(), 3u);
  const floppy_raw_cmd& first = fake->rawCommands[1];
  const std::vector<std::uint8_t> firstBytes(first.cmd, first.cmd + first.cmd_count);
  EXPECT_EQ(firstBytes, (std::vector<std::uint8_t>{FD_READ, 0x04, 0, 1, 17, 2, 18, 0x1B, 0xFF}));
  EXPECT_EQ(first.track, 0);
  EXPECT_EQ(first.length, 0);  // all moved
  const unsigned needed = FD_RAW_READ | FD_RAW_INTR | FD_RAW_NEED_SEEK | FD_RAW_NEED_DISK;
  EXPECT_EQ(first.flags & needed, needed);
  const floppy_raw_cmd& second = fake->rawCommands[2];
  EXPECT_EQ((std::vector<std::uint8_t>(second.cmd, second.cmd + second.cmd_count)),
            (std::vector<std::uint8_t>{FD_READ, 0x00, 1, 0, 1, 2, 2, 0x1B, 0xFF}));
  EXPECT_EQ(second.track, 1);
  EXPECT_EQ(BufferBytes(0, 4), DiskBytes(0, 1, 17, 4));
  EXPECT_EQ(fake->Count("pread 18432 2048"), 0);
}

TEST_F(LinuxFloppyTest, RawReadReportsTheControllerStatusAndKeepsTheSectorsBefore) {
  fake->rawAvailable = true;
  ASSERT_TRUE(floppy->Open());
  // Two sectors done, then a data error at the third. Reading from sector 3, the backend must keep
  // sectors 3 and 4 and leave the rest of the buffer alone.
  fake->rawAnswers.push_back({-EIO, 0x40, ST1_CRC, ST2_CRC, 2, FD_RAW_FAILURE});
  EXPECT_EQ(Io(bios::kRead, 6, 0, 3, 5), Status::kCrcError);
  EXPECT_EQ(BufferBytes(0, 2), DiskBytes(6, 0, 3, 2));
  EXPECT_EQ(BufferBytes(2, 3), std::vector<std::uint8_t>(3 * 512, 0xAA));

  fake->rawAnswers.push_back({-EIO, 0x40, ST1_ND, 0, 0, FD_RAW_FAILURE});
  EXPECT_EQ(Io(bios::kVerify, 6, 0, 1, 1), Status::kSectorNotFound);
  fake->rawAnswers.push_back({-EIO, 0x40, ST1_WP, 0, 0, FD_RAW_FAILURE});
  EXPECT_EQ(Io(bios::kWrite, 6, 0, 1, 1), Status::kWriteProtected);
  EXPECT_EQ(fake->rawCommands.back().cmd[0], FD_WRITE);
  // A hard failure without a status bit set: the error must not be read as success because the
  // status bytes are all 0.
  fake->rawAnswers.push_back({-EIO, 0, 0, 0, 0, FD_RAW_HARDFAILURE});
  fake->rawAnswers.back().st0 = 0;
  EXPECT_NE(Io(bios::kRead, 6, 0, 1, 1), Status::kOk);
}

// The controller's reply names the sector a failed command stopped at; the sectors before it
// are kept and counted when the DMA moved them, nothing is guessed when the reply names none.
TEST_F(LinuxFloppyTest, RawReadSaysWhereTheControllerStopped) {
  fake->rawAvailable = true;
  ASSERT_TRUE(floppy->Open());
  constexpr unsigned kFailure = FD_RAW_FAILURE;
  struct Case {
    const char* what;
    int function, track, head, sector, count;
    std::vector<RawAnswer> answers;
    Status status;
    ReadStop stop;
    int kept;  // leading sectors of the buffer that hold the disk's bytes
  };
  // The stop is the reply's sector less the command's first: from sector 3, a reply of 5 means 2
  // good sectors. It counts when the sector lies within the command, the cylinder fits, and the
  // DMA moved at least that many. Over two sides the earlier side is added: 4 sectors from 15 to
  // 18 and 2 on the next make 6. Failed data is kept when ST2 blames the data field and the DMA
  // moved it.
  const Case cases[] = {
      // The data field came through: its bytes as read follow the good ones.
      {"data CRC error at the third sector",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_CRC, ST2_CRC, 2, kFailure, 1}},
       Status::kCrcError,
       ReadStop::AtWithFailedData(2),
       3},
      {"data CRC error whose data the DMA did not move",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_CRC, ST2_CRC, 2, kFailure}},
       Status::kCrcError,
       ReadStop::At(2),
       2},
      {"CRC error in the third sector's ID field",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_CRC, 0, 2, kFailure, 1}},
       Status::kCrcError,
       ReadStop::At(2),
       2},
      {"sector not found at the first",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_ND, 0, 0, kFailure}},
       Status::kSectorNotFound,
       ReadStop::At(0),
       0},
      {"address mark missing at the fourth",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_MAM, 0, 3, kFailure}},
       Status::kAddressMarkNotFound,
       ReadStop::At(3),
       3},
      {"the second side of a run fails at its third sector",
       bios::kRead,
       6,
       0,
       15,
       8,
       {{0, 0, 0, 0, 4, 0}, {-EIO, 0x40, ST1_ND, 0, 2, kFailure}},
       Status::kSectorNotFound,
       ReadStop::At(6),
       6},
      {"the reply names a sector outside the command",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_CRC, ST2_CRC, 2, kFailure, 1, 9}},
       Status::kCrcError,
       ReadStop::NotKnown(),
       0},
      {"the reply names another cylinder",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, 0, ST2_WC, 2, kFailure, 0, 0, 7}},
       Status::kSeekFailed,
       ReadStop::NotKnown(),
       0},
      {"the DMA moved fewer sectors than the reply's stop",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_ND, 0, 1, kFailure, 0, 7}},
       Status::kSectorNotFound,
       ReadStop::NotKnown(),
       0},
      {"a reply without C, H, R",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_ND, 0, 2, kFailure, 0, 0, -1, 3}},
       Status::kSectorNotFound,
       ReadStop::NotKnown(),
       0},
      {"no reply at all",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0, 0, 0, 0, FD_RAW_HARDFAILURE, 0, 0, -1, 0}},
       Status::kTimeout,
       ReadStop::NotKnown(),
       0},
      {"a disk change during the command",
       bios::kRead,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_ND, 0, 2, kFailure | FD_RAW_DISK_CHANGE}},
       Status::kDiskChanged,
       ReadStop::NotKnown(),
       0},
      {"a verify moves nothing to keep",
       bios::kVerify,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_ND, 0, 2, kFailure}},
       Status::kSectorNotFound,
       ReadStop::NotKnown(),
       0},
      {"a write is not a read",
       bios::kWrite,
       6,
       0,
       3,
       5,
       {{-EIO, 0x40, ST1_WP, 0, 0, kFailure}},
       Status::kWriteProtected,
       ReadStop::NotKnown(),
       0},
      {"a whole read", bios::kRead, 6, 0, 3, 5, {}, Status::kOk, ReadStop::NotKnown(), 5},
  };
  // Disk, answers and buffer are set afresh for each row, so an unused answer or leftover bytes
  // cannot affect the next.
  const std::vector<std::uint8_t> original = fake->disk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake->disk = original;
    fake->rawAnswers.assign(c.answers.begin(), c.answers.end());
    std::fill(buffer.begin(), buffer.end(), 0xAA);
    EXPECT_EQ(Io(c.function, c.track, c.head, c.sector, c.count), c.status);
    EXPECT_EQ(floppy->LastReadStop(), c.stop);
    // The checks below compare buffer with disk, which makes sense for reads alone.
    if (c.function != bios::kRead) continue;
    EXPECT_EQ(BufferBytes(0, c.kept), DiskBytes(c.track, c.head, c.sector, c.kept));
    EXPECT_EQ(BufferBytes(c.kept, c.count - c.kept),
              std::vector<std::uint8_t>(static_cast<std::size_t>(c.count - c.kept) * 512, 0xAA))
        << "the failing sector and the rest keep their bytes";
  }
}

TEST_F(LinuxFloppyTest, RawFormatLaysTheGivenAddressFields) {
  fake->nodes["/dev/fd1"] = makedev(2, 1);
  auto owned = std::make_unique<FakeDriver>();
  // The reference stays good after the move, as drive then owns the same object.
  FakeDriver& second = *owned;
  second.nodes["/dev/fd1"] = makedev(2, 1);
  second.rawAvailable = true;
  LinuxFloppy drive("/dev/fd1", std::move(owned));
  ASSERT_TRUE(drive.Open());
  std::vector<std::uint8_t> fields(disk::AddressFieldBytes(disk::kGeometry1440));
  // Four bytes a sector in the order C, H, R, N: cylinder 9, head 1, sectors 1 to 18, size code 2.
  for (int i = 0; i < 18; ++i) {
    fields[4 * i] = 9, fields[4 * i + 1] = 1, fields[4 * i + 2] = static_cast<std::uint8_t>(i + 1);
    fields[4 * i + 3] = 2;
  }
  ASSERT_EQ(drive.FormatSide(0, 9, 1, fields), Status::kOk);
  const floppy_raw_cmd& format = second.rawCommands.back();
  // A second drive makes the unit number visible: 0x05 is head 1 in bit 2 plus unit 1. The
  // following bytes are the size code, 18 sectors, the format gap of this disk format and the fill
  // byte.
  EXPECT_EQ((std::vector<std::uint8_t>(format.cmd, format.cmd + format.cmd_count)),
            (std::vector<std::uint8_t>{FD_FORMAT, 0x05, 2, 18, 0x6C, 0xF6}));
  EXPECT_EQ(format.track, 9);
  EXPECT_EQ(second.Count("fmtbeg"), 0);
}

// The open finds the disk's format: each rate the drive type reaches, high density first, by a
// read of sector 1 (else a READ ID with raw commands, or a read of the first sector under head
// 1), then the boot sector's sectors a track at that rate.
TEST(LinuxFloppyFormat, OpenFindsTheFormatOfTheDiskInTheDrive) {
  using Source = Backend::GeometrySource;
  struct Case {
    const char* what;
    int cmos;
    int mediumRate;  // -1: blank
    int mediumSectorsPerSide;
    int bootSectorsPerTrack;
    std::set<int> badReads;
    bool raw;
    // The complete list in order, so an extra or a missing look at the disk fails the row.
    std::vector<std::string> looks;
    const char* format;  // the driver's geometry at the end
    int sectorsPerSide;
    Source source;
  };
  // The second look goes to the first sector under head 1, whose offset depends on the format
  // being tried: 18 * 512 = 9216 for H1440, 9 * 512 = 4608 for D720. Offset 10240 is 20 * 512, the
  // 21st sector, which proves a DMF claim before it is believed. When nothing answers, the drive's
  // first format is set again and the source is kTaken.
  const Case cases[] = {
      {"a 1.44 MB disk reads at once",
       4,
       0x00,
       18,
       18,
       {},
       false,
       {"set H1440", "read 0"},
       "H1440",
       18,
       Source::kFound},
      {"a 720 KB disk reads at 250 kbit/s",
       4,
       0x02,
       9,
       9,
       {},
       false,
       {"set H1440", "read 0", "read 9216", "set D720", "read 0"},
       "D720",
       9,
       Source::kFound},
      {"a DMF disk names 21 sectors a track, and its 21st sector reads",
       4,
       0x00,
       21,
       21,
       {},
       false,
       {"set H1440", "read 0", "set H1680", "read 10240"},
       "H1680",
       21,
       Source::kFound},
      {"a boot sector claiming 21 sectors on a track of 18",
       4,
       0x00,
       18,
       21,
       {},
       false,
       {"set H1440", "read 0", "set H1680", "read 10240", "set H1440"},
       "H1440",
       18,
       Source::kFound},
      {"a 2.88 MB disk in a 2.88 MB drive",
       6,
       0x03,
       36,
       36,
       {},
       false,
       {"set H1440", "read 0", "read 9216", "set D720", "read 0", "read 4608", "set E2880",
        "read 0"},
       "E2880",
       36,
       Source::kFound},
      {"a 2.88 MB disk in a 1.44 MB drive is not looked for at 1 Mbit/s",
       4,
       0x03,
       36,
       36,
       {},
       false,
       {"set H1440", "read 0", "read 9216", "set D720", "read 0", "read 4608", "set H1440"},
       "H1440",
       18,
       Source::kTaken},
      {"a blank disk takes the high-density format",
       4,
       -1,
       18,
       18,
       {},
       false,
       {"set H1440", "read 0", "read 9216", "set D720", "read 0", "read 4608", "set H1440"},
       "H1440",
       18,
       Source::kTaken},
      {"a 720 KB drive tries its one rate",
       3,
       0x02,
       9,
       9,
       {},
       false,
       {"set D720", "read 0"},
       "D720",
       9,
       Source::kFound},
      {"a blank disk in a 720 KB drive takes double density",
       3,
       -1,
       9,
       9,
       {},
       false,
       {"set D720", "read 0", "read 4608", "set D720"},
       "D720",
       9,
       Source::kTaken},
      {"a 720 KB disk with an unreadable boot sector answers under head 1",
       4,
       0x02,
       9,
       9,
       {0},
       false,
       {"set H1440", "read 0", "read 9216", "set D720", "read 0", "read 4608"},
       "D720",
       9,
       Source::kFound},
      {"with raw commands, READ ID finds the rate of an unreadable boot sector",
       4,
       0x02,
       9,
       9,
       {0},
       true,
       {"set H1440", "read 0", "readid 0", "set D720", "read 0", "readid 2"},
       "D720",
       9,
       Source::kFound},
      {"with raw commands, a 2.88 MB disk's READ ID is perpendicular at 1 Mbit/s",
       5,
       0x03,
       36,
       36,
       {0},
       true,
       {"set H1440", "read 0", "readid 0", "set D720", "read 0", "readid 2", "set E2880", "read 0",
        "readid 67"},
       "E2880",
       36,
       Source::kFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto owned = std::make_unique<FakeDriver>();
    FakeDriver& fake = *owned;
    fake.cmos = c.cmos;
    fake.mediumRate = c.mediumRate;
    fake.mediumSectorsPerSide = c.mediumSectorsPerSide;
    // Bytes 24 and 25 of a boot sector hold the sectors a track, low byte first.
    fake.disk[24] = static_cast<std::uint8_t>(c.bootSectorsPerTrack);
    fake.disk[25] = 0;
    fake.badReads = c.badReads;
    fake.rawAvailable = c.raw;
    LinuxFloppy floppy("/dev/fd0", std::move(owned));
    ASSERT_TRUE(floppy.Open());
    EXPECT_EQ(fake.looks, c.looks);
    EXPECT_STREQ(fake.geometry.name, c.format);
    EXPECT_EQ(fake.geometry.sect, static_cast<unsigned>(c.sectorsPerSide));
    EXPECT_EQ(floppy.DiskGeometry().sectorsPerSide, c.sectorsPerSide);
    // 160 is 80 tracks by 2 heads, the same for all the formats here.
    EXPECT_EQ(floppy.DiskGeometry().Sectors(), c.sectorsPerSide * 160);
    EXPECT_EQ(floppy.DiskGeometrySource(), c.source);
  }
}

// The driver's description of each format is the kernel's own: gaps, rate and step rate.
TEST(LinuxFloppyFormat, DriverFormatsAreTheKernelsOwn) {
  struct Case {
    DiskFormat format;
    unsigned size, sect, gap, rate, spec1, formatGap;
    const char* name;
  };
  // size counts sectors over the whole disk, sect * 2 * 80: 21 a side give 3360.
  const Case cases[] = {
      {DiskFormat::k720, 1440, 9, 0x2A, 0x02, 0xDF, 0x50, "D720"},
      {DiskFormat::k1440, 2880, 18, 0x1B, 0x00, 0xCF, 0x6C, "H1440"},
      {DiskFormat::k1680, 3360, 21, 0x1C, 0x00, 0xCF, 0x0C, "H1680"},
      {DiskFormat::k2880, 5760, 36, 0x1B, 0x43, 0xAF, 0x54, "E2880"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const floppy_struct f = floppy::DriverFormat(c.format);
    EXPECT_EQ(f.size, c.size);
    EXPECT_EQ(f.sect, c.sect);
    EXPECT_EQ(f.head, 2u);
    EXPECT_EQ(f.track, 80u);
    EXPECT_EQ(f.stretch, 0u);
    EXPECT_EQ(f.gap, c.gap);
    EXPECT_EQ(f.rate, c.rate);
    EXPECT_EQ(f.spec1, c.spec1);
    EXPECT_EQ(f.fmt_gap, c.formatGap);
    EXPECT_STREQ(f.name, c.name);
  }
}

// Once found, the format is the one every request, revalidation and raw command uses.
TEST(LinuxFloppyFormat, A720KbDiskIsAddressedWithItsOwnGeometry) {
  // Runs the same requests both ways, since each works out the position by its own path: an offset
  // for the block interface, a track, head and sector for a raw command.
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw commands" : "block interface");
    auto owned = std::make_unique<FakeDriver>();
    FakeDriver& fake = *owned;
    fake.mediumRate = 0x02;
    fake.mediumSectorsPerSide = 9;
    fake.disk[24] = 9;
    fake.disk[25] = 0;
    fake.rawAvailable = raw;
    LinuxFloppy floppy("/dev/fd0", std::move(owned));
    ASSERT_TRUE(floppy.Open());
    std::vector<std::uint8_t> buffer(2 * 9 * 512);
    BiosRequest request;
    request.function = bios::kRead;
    request.track = 1;
    request.head = 1;
    request.sector = 9;
    request.count = 1;
    ASSERT_EQ(floppy.Request(request, buffer), Status::kOk);
    // Index (1 * 2 + 1) * 9 + 8 = 35, byte 17920. With 18 sectors a side the same request would
    // land at index 62.
    const std::size_t at = static_cast<std::size_t>((1 * 2 + 1) * 9 + 8) * 512;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 512, fake.disk.begin() + at));
    if (raw) {
      const floppy_raw_cmd& read = fake.rawCommands.back();
      EXPECT_EQ(read.rate, 0x02);
      // The command ends at sector 9 and uses the 720 KB gap 0x2A, both taken from the format
      // found at Open.
      EXPECT_EQ((std::vector<std::uint8_t>(read.cmd, read.cmd + read.cmd_count)),
                (std::vector<std::uint8_t>{FD_READ, 0x04, 1, 1, 9, 2, 9, 0x2A, 0xFF}));
    } else {
      EXPECT_EQ(fake.Count("pread " + std::to_string(at) + " 512"), 1);
    }
    // Sector 10 would be valid on an 18-sector side but is malformed on this one. The request
    // after it starts at the disk's last sector and runs one past it.
    request.sector = 10;
    EXPECT_EQ(floppy.Request(request, buffer), Status::kBadCommand);
    request.track = 79;
    request.sector = 9;
    request.count = 2;
    EXPECT_EQ(floppy.Request(request, buffer), Status::kSectorNotFound);

    // A change makes the driver forget the geometry: it is set again to the disk's.
    fake.Insert();
    request.track = 0;
    request.count = 1;
    EXPECT_EQ(floppy.Request(request, buffer), Status::kDiskChanged);
    EXPECT_STREQ(fake.geometry.name, "D720");
    EXPECT_EQ(floppy.Request(request, buffer), Status::kOk);
  }
}

// A blank disk is formatted at a chosen size where the drive reaches its rate.
TEST(LinuxFloppyFormat, UseGeometrySetsAFormatTheDriveReaches) {
  struct Case {
    int cmos;
    DiskFormat format;
    bool taken;
    const char* driverFormat;  // after the call
  };
  const Case cases[] = {
      {4, DiskFormat::k720, true, "D720"},    {4, DiskFormat::k1680, true, "H1680"},
      {4, DiskFormat::k2880, false, "H1440"}, {6, DiskFormat::k2880, true, "E2880"},
      {3, DiskFormat::k1440, false, "D720"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FactsOf(c.format).name);
    SCOPED_TRACE(c.cmos);
    auto owned = std::make_unique<FakeDriver>();
    FakeDriver& fake = *owned;
    fake.cmos = c.cmos;
    // Blank, so the first Open takes the drive's default format, and UseGeometry decides from the
    // drive's type and not from the disk.
    fake.mediumRate = -1;
    LinuxFloppy floppy("/dev/fd0", std::move(owned));
    ASSERT_TRUE(floppy.Open());
    const Geometry before = floppy.DiskGeometry();
    EXPECT_EQ(floppy.UseGeometry(FactsOf(c.format).geometry), c.taken);
    EXPECT_EQ(floppy.DiskGeometry(), c.taken ? FactsOf(c.format).geometry : before);
    EXPECT_STREQ(fake.geometry.name, c.driverFormat);
    // The next open takes the chosen format without looking at the disk, even a readable one.
    fake.mediumRate = 0x00;
    fake.looks.clear();
    ASSERT_TRUE(floppy.Open());
    EXPECT_EQ(floppy.DiskGeometry(), c.taken ? FactsOf(c.format).geometry : before);
    EXPECT_STREQ(fake.geometry.name, c.driverFormat);
    const std::vector<std::string> looked{std::string("set ") + c.driverFormat};
    // After a refused choice Open looks at the disk as usual, so the list is not compared.
    if (c.taken) {
      EXPECT_EQ(fake.looks, looked);
    }
  }
}

// The start-up check names the problem and what to do about it.
TEST(LinuxFloppyStartup, MessagesSayWhatToDo) {
  struct Case {
    const char* name;
    void (*setUp)(FakeDriver&);
    std::vector<std::string> expected;  // all present; empty: usable
  };
  // In the mount table a blank in a path is written as \040 and must be decoded, and the umount
  // hint then needs quotes. The row with another name has a different path but the same device
  // number, so the mount has to be recognised by number.
  const Case cases[] = {
      {"usable", [](FakeDriver&) {}, {}},
      {"2.88 MB drive", [](FakeDriver& d) { d.cmos = 6; }, {}},
      {"720 KB drive", [](FakeDriver& d) { d.cmos = 3; }, {}},
      {"missing node", [](FakeDriver& d) { d.nodes.clear(); }, {"no such device", "modprobe"}},
      {"no drive there", [](FakeDriver& d) { d.openError = ENXIO; }, {"no floppy drive"}},
      {"permission",
       [](FakeDriver& d) { d.openError = EACCES; },
       {"permission denied", "group \"floppy\"", "log in again"}},
      {"permission, group unknown",
       [](FakeDriver& d) {
         d.openError = EACCES;
         d.group.clear();
       },
       {"\"floppy\" or \"disk\""}},
      {"mounted",
       [](FakeDriver& d) {
         d.mounts = "proc /proc proc rw 0 0\n/dev/fd0 /media/my\\040floppy vfat rw 0 0\n";
       },
       {"mounted on /media/my floppy", "umount \"/media/my floppy\""}},
      {"mounted under another name",
       [](FakeDriver& d) {
         d.nodes["/dev/disk/by-path/fd0"] = makedev(2, 0);
         d.mounts = "/dev/disk/by-path/fd0 /mnt vfat rw 0 0\n";
       },
       {"mounted on /mnt.", "umount /mnt)"}},
      {"busy", [](FakeDriver& d) { d.openError = EBUSY; }, {"in use by another program"}},
      {"1.2 MB drive",
       [](FakeDriver& d) {
         d.cmos = 2;
         d.driveType = "1.2M";
       },
       {"not a 3.5-inch 1.44 MB drive", "1.2M"}},
  };
  for (const Case& c : cases) {
    auto owned = std::make_unique<FakeDriver>();
    // Runs before the fake is handed over, so the backend meets the finished state from its first
    // call.
    c.setUp(*owned);
    FakeDriver& fake = *owned;
    LinuxFloppy floppy("/dev/fd0", std::move(owned));
    const std::string message = floppy.CheckUsable();
    if (c.expected.empty()) {
      EXPECT_EQ(message, "") << c.name;
    }
    for (const std::string& part : c.expected) {
      EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
    }
    // A failed open yields no handle to close, so with openError set there is one open more than
    // closes; otherwise the two counts must match.
    EXPECT_EQ(fake.Count("open /dev/fd0"), fake.Count("close") + (fake.openError ? 1 : 0))
        << c.name << ": every handle closed";
  }
}

}  // namespace
}  // namespace sx::disk
