/*
 * Drives the UsbFloppy backend against a simulated USB floppy drive and checks the BIOS-style
 * status that each kind of drive answer turns into. A test sets conditions on the fake, sends a
 * request through the fixture, then compares the status, the data buffer, the fake disk and the
 * recorded command bytes. The fake sits behind the SCSI transport interface, so commands, opens,
 * the mount table and the disk sequence number all come from memory. The backend owns the fake
 * while the fixture keeps a plain pointer to it, so both sides act on the same state.
 */
#include "disk/backends/usb_floppy.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "disk/backends/scsi_commands.h"
#include "disk/bios.h"
#include "disk/disk_format.h"

namespace sx::disk {
namespace {

using scsi::DataDirection;
// The one descriptor the fake hands out. Close, Execute and DiskSequence expect it back, so a call
// made with a stale or failed descriptor shows up as a test failure.
constexpr int kFd = 9;

// A SCSI condition as its sense key and two qualifiers: {2, 0x3A, 0} is NOT READY with no medium,
// {6, 0x28, 0} a unit attention for a medium that may have changed.
struct SenseCode {
  int key, asc, ascq;
};

// Plays a UFI drive over an in-memory disk: unit attentions queue up and are reported to any
// command but INQUIRY and REQUEST SENSE (which is then not carried out), a missing disk answers
// NOT READY, a protected one DATA PROTECT on writes and formats, a bad block MEDIUM ERROR with
// its LBA after the blocks before it have moved; the kernel refuses a read-write open of a
// protected disk.
class FakeUfiDrive final : public scsi::ScsiTransport {
 public:
  // The disk starts with a pattern that depends on both the sector and the offset, so a transfer
  // from the wrong block shows. Sector 0 begins with 0, sector 1 with 13 + 512 % 251 = 23.
  FakeUfiDrive() : disk(disk::kGeometry1440.Bytes()) {
    for (std::size_t i = 0; i < disk.size(); ++i)
      disk[i] = static_cast<std::uint8_t>(i / disk::kGeometry1440.sectorBytes * 13 + i % 251);
  }

  std::vector<std::uint8_t> disk;
  bool present = true, writeProtected = false;
  // Open and Execute both take from the front, one entry per call, so two queued entries need two
  // calls to clear.
  std::deque<SenseCode> attentions;
  // Block numbers counted from 0 over the whole disk. Reads, writes and verifies all stop at them.
  std::set<std::uint32_t> badBlocks;
  bool refuseFormat = false, refuseFua = false;
  bool senseOnlyOnRequest = false;  // CHECK CONDITION comes without sense bytes
  bool reportResidual = true;       // a failed transfer says how much did not move
  // With the tenth of 18 blocks bad, 9 blocks did not move; an extra of 2 makes the residual 11
  // blocks, as if only 7 had arrived.
  int residualExtra = 0;            // blocks the residual counts beyond those that did not move
  bool informationValid = true;     // the VALID bit of a medium error's INFORMATION field
  // Lets a test name a block outside the transfer: 441 with a shift of 20 is reported as 461, past
  // the end of a read of 432 to 449.
  long namedBlockShift = 0;         // added to the LBA a medium error names
  // A positive errno value; Open returns it negated, before it looks at attentions or protection.
  int openError = 0;
  // The kernel tests the unit at every open and takes a pending attention; a change it sees
  // this way grows the disk sequence number.
  std::uint64_t sequence = 1;
  scsi::Reply transportFailure;  // used when failTransport is set
  bool failTransport = false;
  // The size the kernel gives, kept apart from capacityBlocks, which the drive itself names, so a
  // test can make either one the only source.
  std::uint64_t capacity = disk::kGeometry1440.Bytes();
  // The first two INQUIRY bytes: device type 0 is a direct-access disk, and the top bit of the
  // second byte marks removable media.
  std::array<std::uint8_t, 2> inquiry{0x00, 0x80};
  // READ FORMAT CAPACITIES' current descriptor: its type (1 unformatted, 2 formatted; an empty
  // drive answers 3), blocks and block length; a drive without the command refuses it.
  int capacityType = 2;
  std::uint32_t capacityBlocks = disk::kGeometry1440.Sectors(), capacityBlockBytes = 512;
  bool refuseCapacities = false;
  std::string mounts, group = "disk";

  // What the backend did.
  std::vector<std::vector<std::uint8_t>> cdbs;
  // Holds refused formats too, since the list is stored before the drive's conditions are checked.
  std::vector<std::vector<std::uint8_t>> formatLists;
  std::vector<int> openFlags;
  // Grows only on a successful open and falls on a close, so a value other than 0 after a close
  // means a leaked or twice closed descriptor.
  int openFds = 0;

  // Counts commands as sent, including those that failed or were answered with a unit attention,
  // which is how the tests see retries.
  int Opcodes(std::uint8_t code) const {
    return static_cast<int>(
        std::count_if(cdbs.begin(), cdbs.end(), [&](const auto& c) { return c[0] == code; }));
  }

  int Open(const std::string&, int flags) override {
    openFlags.push_back(flags);
    if (openError) return -openError;
    // Only one attention goes per open, and it goes even when the open is then refused for
    // protection. The change is not lost: the grown sequence number still tells of it.
    if (!attentions.empty()) {
      attentions.pop_front();
      ++sequence;
    }
    // Only a read-write open is refused, so a read-only open of the same disk succeeds. With no
    // disk present there is no protection to refuse for.
    if ((flags & O_ACCMODE) == O_RDWR && present && writeProtected) return -EROFS;
    ++openFds;
    return kFd;
  }
  void Close(int fd) override {
    EXPECT_EQ(fd, kFd);
    --openFds;
  }

  scsi::Reply Execute(int fd, std::span<const std::uint8_t> cdb, DataDirection direction,
                      std::span<std::uint8_t> data, unsigned) override {
    EXPECT_EQ(fd, kFd);
    // Recorded before any failure is decided, so a command that never reached the drive still
    // appears in the list.
    cdbs.emplace_back(cdb.begin(), cdb.end());
    if (failTransport) return transportFailure;
    const std::uint8_t code = cdb[0];
    // Handled ahead of the attention queue, so fetching sense does not use up a waiting attention.
    // The held condition is cleared once read; a second request gets key 0, no sense.
    if (code == scsi::opcode::kRequestSense) {
      std::vector<std::uint8_t> s = SenseBytes(held_);
      std::copy_n(s.begin(), std::min(s.size(), data.size()), data.begin());
      held_ = {};
      return {};
    }
    if (code == scsi::opcode::kInquiry) {
      std::copy(inquiry.begin(), inquiry.end(), data.begin());
      return {};
    }
    if (!attentions.empty()) {
      const SenseCode ua = attentions.front();
      attentions.pop_front();
      return Check(ua);
    }
    // Only the longer command blocks carry a block address in bytes 2 to 5 and a count in bytes 7
    // and 8, both high byte first. TEST UNIT READY has 6 bytes and gets 0 for both.
    const bool long10 = cdb.size() >= 10;
    const std::uint32_t lba =
        long10 ? std::uint32_t{cdb[2]} << 24 | std::uint32_t{cdb[3]} << 16 | cdb[4] << 8 | cdb[5]
               : 0;
    const int blocks = long10 ? cdb[7] << 8 | cdb[8] : 0;
    switch (code) {
      case scsi::opcode::kTestUnitReady:
      case scsi::opcode::kSeek10:
        return present ? scsi::Reply{} : Check({2, 0x3A, 0});
      case scsi::opcode::kModeSense10:
        // Byte 3 of the MODE SENSE(10) header is the device-specific byte, whose top bit means
        // write protected.
        data[3] = writeProtected ? 0x80 : 0x00;
        return present ? scsi::Reply{} : Check({2, 0x3A, 0});
      case scsi::opcode::kRead10:
      case scsi::opcode::kWrite10:
      case scsi::opcode::kVerify10: {
        if (!present) return Check({2, 0x3A, 0});
        // ILLEGAL REQUEST with 0x24 says a field in the command is not supported, so the same
        // command without the bit can still work. An unknown opcode gets 0x20 instead.
        if (refuseFua && (cdb[1] & scsi::kFua)) return Check({5, 0x24, 0});
        const bool writing = code == scsi::opcode::kWrite10;
        if (writing && writeProtected) return Check({7, 0x27, 0});
        EXPECT_EQ(direction, writing                         ? DataDirection::ToDevice
                             : code == scsi::opcode::kRead10 ? DataDirection::FromDevice
                                                             : DataDirection::None);
        // Blocks move one at a time and the bad-block test comes first in each turn, so everything
        // before the bad block has been copied and nothing from it on has.
        for (int i = 0; i < blocks; ++i) {
          if (badBlocks.count(lba + i)) {
            // For a read of 18 blocks from 432 with 441 bad, i is 9: the sense names 441 and the
            // residual is (18 - 9) * 512 = 4608 bytes.
            scsi::Reply r = Check({3, writing ? 0x0C : 0x11, 0}, lba + i + namedBlockShift);
            r.residual =
                reportResidual ? (blocks - i + residualExtra) * disk::kGeometry1440.sectorBytes : 0;
            return r;
          }
          auto at = disk.begin() + static_cast<long>(lba + i) * disk::kGeometry1440.sectorBytes;
          auto in = data.begin() + static_cast<long>(i) * disk::kGeometry1440.sectorBytes;
          if (writing) std::copy_n(in, disk::kGeometry1440.sectorBytes, at);
          if (code == scsi::opcode::kRead10) std::copy_n(at, disk::kGeometry1440.sectorBytes, in);
        }
        return {};
      }
      case scsi::opcode::kReadFormatCapacities: {
        if (refuseCapacities) return Check({5, 0x20, 0});
        // A 4-byte header whose last byte gives the 8 bytes that follow, then one descriptor: the
        // block count in 4 bytes, the type, and the block length in 3 bytes.
        const std::array<std::uint8_t, 12> list{
            0,
            0,
            0,
            8,
            static_cast<std::uint8_t>(capacityBlocks >> 24),
            static_cast<std::uint8_t>(capacityBlocks >> 16),
            static_cast<std::uint8_t>(capacityBlocks >> 8),
            static_cast<std::uint8_t>(capacityBlocks),
            static_cast<std::uint8_t>(present ? capacityType : 3),
            static_cast<std::uint8_t>(capacityBlockBytes >> 16),
            static_cast<std::uint8_t>(capacityBlockBytes >> 8),
            static_cast<std::uint8_t>(capacityBlockBytes)};
        std::fill(data.begin(), data.end(), std::uint8_t{0});
        std::copy_n(list.begin(), std::min(list.size(), data.size()), data.begin());
        scsi::Reply r;
        // A short answer to a large buffer is normal here: with room for 252 bytes, 12 arrive and
        // the residual is 240, while the status stays good.
        r.residual = static_cast<int>(data.size() - std::min(list.size(), data.size()));
        return r;
      }
      case scsi::opcode::kFormatUnit:
        // Stored first so that a test can look at the list of a format the drive then turns down.
        formatLists.emplace_back(data.begin(), data.end());
        if (!present) return Check({2, 0x3A, 0});
        if (writeProtected) return Check({7, 0x27, 0});
        if (refuseFormat) return Check({5, 0x24, 0});
        return {};
      default:
        return Check({5, 0x20, 0});
    }
  }

  int DiskSequence(int fd, std::uint64_t& value) override {
    EXPECT_EQ(fd, kFd);
    value = sequence;
    return 0;
  }
  int CapacityBytes(int, std::uint64_t& bytes) override {
    bytes = capacity;
    return 0;
  }
  std::string MountTable() override { return mounts; }
  // Gives the whole disk 8:16 and its first partition 8:17, so the two can be told apart by
  // number. Any other path fails with ENOENT.
  int BlockDeviceNumber(const std::string& path, dev_t& device) override {
    if (path != "/dev/sdb" && path != "/dev/sdb1") return -ENOENT;
    device = makedev(8, path == "/dev/sdb" ? 16 : 17);
    return 0;
  }
  std::string GroupOwner(const std::string&) override { return group; }

 private:
  // Builds 18 bytes of fixed-format sense. An information of -1 means that no block is named and
  // leaves that field zero.
  std::vector<std::uint8_t> SenseBytes(SenseCode c, long information = -1) const {
    std::vector<std::uint8_t> s(18, 0);
    // 0x70 is current sense in fixed format; the added 0x80 is the VALID bit. With
    // informationValid off the block number is still written below, so a reader that ignores the
    // bit would take it.
    s[0] = information >= 0 && informationValid ? 0xF0 : 0x70;
    s[2] = static_cast<std::uint8_t>(c.key);
    for (int i = 0; i < 4 && information >= 0; ++i)
      s[3 + i] = static_cast<std::uint8_t>(information >> (24 - 8 * i));
    // The additional length counts the bytes after byte 7: 18 - 8 = 10.
    s[7] = 10;
    s[12] = static_cast<std::uint8_t>(c.asc);
    s[13] = static_cast<std::uint8_t>(c.ascq);
    return s;
  }
  // With senseOnlyOnRequest the reply has a status but no sense, and the condition waits for
  // REQUEST SENSE. The block number is not kept with it, so sense fetched that way names no block.
  scsi::Reply Check(SenseCode c, long information = -1) {
    scsi::Reply r;
    r.status = scsi::kCheckCondition;
    if (senseOnlyOnRequest) {
      held_ = c;
    } else {
      r.sense = SenseBytes(c, information);
    }
    return r;
  }
  SenseCode held_{};
};

class UsbFloppyTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before ownership moves into the backend. It stays good as long as
  // floppy lives, which is the whole test.
  UsbFloppyTest() {
    auto owned = std::make_unique<FakeUfiDrive>();
    drive = owned.get();
    floppy = std::make_unique<UsbFloppy>("/dev/sdb", std::move(owned));
  }
  // Tracks and heads count from 0 and sectors from 1, as in the BIOS. Transfers start at the front
  // of buffer, which holds one full side of 18 sectors.
  Status Io(int function, int track, int head, int sector, int count) {
    BiosRequest r;
    r.function = function;
    r.track = track;
    r.head = head;
    r.sector = sector;
    r.count = count;
    return floppy->Request(r, buffer);
  }
  // The address fields are all zero: the tests look at the command and its parameter list, not at
  // sector numbering.
  Status Format(int track, int head) {
    return floppy->FormatSide(
        0, track, head, std::vector<std::uint8_t>(disk::AddressFieldBytes(disk::kGeometry1440)));
  }
  // Compares with the disk as it is now, not with the starting pattern, so earlier writes in the
  // same test count.
  bool BufferHoldsDisk(int fromSector, int lba, int count) const {
    return std::equal(
        buffer.begin() + fromSector * disk::kGeometry1440.sectorBytes,
        buffer.begin() + (fromSector + count) * disk::kGeometry1440.sectorBytes,
        drive->disk.begin() + static_cast<long>(lba) * disk::kGeometry1440.sectorBytes);
  }
  // Used with the fill value 0xAA to show that a transfer left part of the buffer alone.
  bool BufferHolds(int fromSector, int count, std::uint8_t value) const {
    return std::all_of(buffer.begin() + fromSector * disk::kGeometry1440.sectorBytes,
                       buffer.begin() + (fromSector + count) * disk::kGeometry1440.sectorBytes,
                       [&](std::uint8_t b) { return b == value; });
  }
  // Not owned here; the backend destroys the fake.
  FakeUfiDrive* drive;
  std::unique_ptr<UsbFloppy> floppy;
  std::vector<std::uint8_t> buffer =
      std::vector<std::uint8_t>(disk::kGeometry1440.SideBytes(), 0xAA);
};

TEST_F(UsbFloppyTest, OpensExclusivelyWithoutWaitingForADisk) {
  ASSERT_TRUE(floppy->Open());
  // O_NONBLOCK lets the open succeed on an empty drive, and O_EXCL makes it fail while the block
  // device is otherwise claimed, for example mounted.
  EXPECT_EQ(drive->openFlags.back(), O_RDWR | O_EXCL | O_NONBLOCK);
  EXPECT_FALSE(floppy->HeldReadOnly());
  // The open asks the drive only what disk it holds.
  EXPECT_EQ(drive->cdbs,
            (std::vector<std::vector<std::uint8_t>>{{0x23, 0, 0, 0, 0, 0, 0, 0, 0xFC, 0}}));
  floppy->Close();
  EXPECT_EQ(drive->openFds, 0);
}

TEST_F(UsbFloppyTest, GoodDiskReadsWritesAndVerifiesWholeTransfers) {
  ASSERT_TRUE(floppy->Open());
  // Track 5, head 1: LBA (5 * 2 + 1) * 18 = 198.
  EXPECT_EQ(Io(bios::kRead, 5, 1, 1, 18), Status::kOk);
  EXPECT_TRUE(BufferHoldsDisk(0, 198, 18));
  // 0x28 is READ(10). The 0x08 in byte 1 is the force-unit-access bit, which asks for data from
  // the medium and not from a cache.
  EXPECT_EQ(drive->cdbs.back(), (std::vector<std::uint8_t>{0x28, 0x08, 0, 0, 0, 198, 0, 0, 18, 0}));

  std::fill(buffer.begin(), buffer.end(), 0x5A);
  // (11 * 2 + 1) * 18 + 4 = 418, or 0x01A2. The checks below look at the last byte before the
  // range, its first and last bytes, and the first byte after it.
  EXPECT_EQ(Io(bios::kWrite, 11, 1, 5, 3), Status::kOk);  // LBA 418..420
  EXPECT_EQ(drive->cdbs.back(),
            (std::vector<std::uint8_t>{0x2A, 0x08, 0, 0, 0x01, 0xA2, 0, 0, 3, 0}));
  EXPECT_EQ(drive->disk[417 * disk::kGeometry1440.sectorBytes + 511],
            FakeUfiDrive().disk[417 * disk::kGeometry1440.sectorBytes + 511]);
  EXPECT_EQ(drive->disk[418 * disk::kGeometry1440.sectorBytes], 0x5A);
  EXPECT_EQ(drive->disk[421 * disk::kGeometry1440.sectorBytes - 1], 0x5A);
  EXPECT_NE(drive->disk[421 * disk::kGeometry1440.sectorBytes], 0x5A);

  std::fill(buffer.begin(), buffer.end(), 0xAA);
  // The last side of the disk: (79 * 2 + 1) * 18 = 2862, or 0x0B2E. VERIFY(10) goes without the
  // force-unit-access bit.
  EXPECT_EQ(Io(bios::kVerify, 79, 1, 1, 18), Status::kOk);
  EXPECT_EQ(drive->cdbs.back(),
            (std::vector<std::uint8_t>{0x2F, 0, 0, 0, 0x0B, 0x2E, 0, 0, 18, 0}));
  EXPECT_TRUE(BufferHolds(0, 18, 0xAA)) << "a verify moves no data";

  EXPECT_EQ(Io(bios::kReset, 0, 0, 0, 0), Status::kOk);
  EXPECT_EQ(drive->cdbs.back()[0], scsi::opcode::kTestUnitReady);
  // Outside the disk nothing is sent.
  const std::size_t sent = drive->cdbs.size();
  // The start is valid, block 2879, but the second sector would be block 2880, one past the end,
  // so the whole request is refused.
  EXPECT_EQ(Io(bios::kRead, 79, 1, 18, 2), Status::kSectorNotFound);
  EXPECT_EQ(drive->cdbs.size(), sent);
}

// One BIOS seek becomes two SEEK(10) commands, first to another track and then to the one asked
// for.
TEST_F(UsbFloppyTest, ASeekGoesToAnotherTrackAndBack) {
  ASSERT_TRUE(floppy->Open());
  struct Case {
    int track, head, sector;
    std::uint32_t away, back;  // the blocks SEEK(10) names
  };
  // Track 5, head 1, sector 6 is block 5 * 36 + 18 + 5 = 203, reached by way of block 18, track 0
  // on head 1. From track 0 the detour is track 1, block 36.
  const Case cases[] = {
      {5, 1, 6, 18, 5 * 36 + 18 + 5},  // to track 0, the same head
      {0, 0, 3, 36, 2},                // from track 0 by way of track 1
  };
  for (const Case& c : cases) {
    const std::size_t sent = drive->cdbs.size();
    EXPECT_EQ(Io(bios::kSeek, c.track, c.head, c.sector, 0), Status::kOk);
    ASSERT_EQ(drive->cdbs.size(), sent + 2);
    for (const auto& [cdb, lba] :
         {std::pair{drive->cdbs[sent], c.away}, std::pair{drive->cdbs[sent + 1], c.back}})
      EXPECT_EQ(cdb, (std::vector<std::uint8_t>{
                         scsi::opcode::kSeek10, 0, static_cast<std::uint8_t>(lba >> 24),
                         static_cast<std::uint8_t>(lba >> 16), static_cast<std::uint8_t>(lba >> 8),
                         static_cast<std::uint8_t>(lba), 0, 0, 0, 0}))
          << c.track << " " << lba;
  }
  drive->present = false;
  EXPECT_EQ(Io(bios::kSeek, 5, 1, 6, 0), Status::kTimeout);
  // Tracks run from 0 to 79, so 80 is refused for its number even though the drive is empty too.
  EXPECT_EQ(Io(bios::kSeek, 80, 0, 1, 0), Status::kBadCommand);
}

TEST_F(UsbFloppyTest, MediumErrorKeepsTheSectorsBeforeIt) {
  drive->badBlocks = {441};  // track 12, head 0, sector 10
  ASSERT_TRUE(floppy->Open());
  EXPECT_EQ(Io(bios::kRead, 12, 0, 1, 18), Status::kCrcError);
  EXPECT_TRUE(BufferHoldsDisk(0, 432, 9));
  EXPECT_TRUE(BufferHolds(9, 9, 0xAA)) << "the failing sector and the rest keep their bytes";
  EXPECT_EQ(Io(bios::kVerify, 12, 0, 1, 18), Status::kCrcError);
  // Starts on the bad block itself, while the read after it ends with block 440, just before it,
  // and succeeds.
  EXPECT_EQ(Io(bios::kWrite, 12, 0, 10, 1), Status::kCrcError);
  EXPECT_EQ(Io(bios::kRead, 12, 0, 9, 1), Status::kOk);
  // Each request is one command: no retries of our own.
  EXPECT_EQ(drive->Opcodes(scsi::opcode::kRead10), 2);
  // Without a residual count nothing tells which sectors arrived: none is taken.
  drive->reportResidual = false;
  std::fill(buffer.begin(), buffer.end(), 0xAA);
  EXPECT_EQ(Io(bios::kRead, 12, 0, 1, 18), Status::kCrcError);
  EXPECT_TRUE(BufferHolds(0, 18, 0xAA));
}

// Fixed-format sense names the failing block in its INFORMATION field when the VALID bit is
// set; the blocks before it count when the residual says they arrived.
TEST_F(UsbFloppyTest, MediumErrorSaysWhereTheReadStopped) {
  ASSERT_TRUE(floppy->Open());
  struct Case {
    const char* what;
    int function;
    std::set<std::uint32_t> bad;
    void (*setUp)(FakeUfiDrive&);
    Status status;
    // Known only when the sense names a block inside the transfer and the residual agrees that the
    // blocks before it arrived. A failure at the first block needs no residual, since no block
    // comes before it.
    ReadStop stop;
    // Can be above 0 while the stop is unknown: with a residual of 11 blocks out of 18, the first
    // 7 are kept although the sense names the tenth.
    int kept;  // leading sectors of the buffer that hold the disk's bytes
  };
  const auto honest = [](FakeUfiDrive&) {};
  const Case cases[] = {
      {"the tenth block fails", bios::kRead, {441}, honest, Status::kCrcError, ReadStop::At(9), 9},
      {"the first block fails", bios::kRead, {432}, honest, Status::kCrcError, ReadStop::At(0), 0},
      {"INFORMATION without its VALID bit",
       bios::kRead,
       {441},
       [](FakeUfiDrive& d) { d.informationValid = false; },
       Status::kCrcError,
       ReadStop::NotKnown(),
       0},
      {"no residual count",
       bios::kRead,
       {441},
       [](FakeUfiDrive& d) { d.reportResidual = false; },
       Status::kCrcError,
       ReadStop::NotKnown(),
       0},
      {"no residual count, the first block fails",
       bios::kRead,
       {432},
       [](FakeUfiDrive& d) { d.reportResidual = false; },
       Status::kCrcError,
       ReadStop::At(0),
       0},
      {"a block after the transfer named",
       bios::kRead,
       {441},
       [](FakeUfiDrive& d) { d.namedBlockShift = 20; },
       Status::kCrcError,
       ReadStop::NotKnown(),
       0},
      {"a block before the transfer named",
       bios::kRead,
       {441},
       [](FakeUfiDrive& d) { d.namedBlockShift = -20; },
       Status::kCrcError,
       ReadStop::NotKnown(),
       0},
      {"fewer blocks arrived than came before the failing one",
       bios::kRead,
       {441},
       [](FakeUfiDrive& d) { d.residualExtra = 2; },
       Status::kCrcError,
       ReadStop::NotKnown(),
       7},
      {"sense fetched with REQUEST SENSE, without INFORMATION",
       bios::kRead,
       {441},
       [](FakeUfiDrive& d) { d.senseOnlyOnRequest = true; },
       Status::kCrcError,
       ReadStop::NotKnown(),
       0},
      {"no disk",
       bios::kRead,
       {},
       [](FakeUfiDrive& d) { d.present = false; },
       Status::kTimeout,
       ReadStop::NotKnown(),
       0},
      {"a verify", bios::kVerify, {441}, honest, Status::kCrcError, ReadStop::NotKnown(), 0},
      {"a write", bios::kWrite, {441}, honest, Status::kCrcError, ReadStop::NotKnown(), 0},
      {"a whole read", bios::kRead, {}, honest, Status::kOk, ReadStop::NotKnown(), 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeUfiDrive& d = *drive;
    d.badBlocks = c.bad;
    // One drive and one backend serve every case, so each knob goes back to its honest setting
    // before the case changes it.
    d.reportResidual = d.informationValid = d.present = true;
    d.senseOnlyOnRequest = false;
    d.residualExtra = 0;
    d.namedBlockShift = 0;
    c.setUp(d);
    std::fill(buffer.begin(), buffer.end(), 0xAA);
    EXPECT_EQ(Io(c.function, 12, 0, 1, 18), c.status);  // LBA 432..449
    // The stop belongs to the last request only. A case expecting NotKnown right after one that
    // gave At would fail if the old value stayed.
    EXPECT_EQ(floppy->LastReadStop(), c.stop);
    if (c.function != bios::kRead) continue;
    // The write case leaves 0xAA in blocks 432 to 440 before it stops at 441. The whole read after
    // it still matches, because the comparison uses the disk's present bytes.
    EXPECT_TRUE(BufferHoldsDisk(0, 432, c.kept));
    EXPECT_TRUE(BufferHolds(c.kept, 18 - c.kept, 0xAA));
  }
}

// The status alone says only CHECK CONDITION, so the backend must send REQUEST SENSE to learn that
// it was a medium error and not a missing disk or a change.
TEST_F(UsbFloppyTest, SenseFetchedWhenTheKernelBroughtNone) {
  drive->badBlocks = {0};
  drive->senseOnlyOnRequest = true;
  ASSERT_TRUE(floppy->Open());
  std::fill(buffer.begin(), buffer.end(), 0xAA);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kCrcError);
  EXPECT_EQ(drive->cdbs.back()[0], scsi::opcode::kRequestSense);
  EXPECT_TRUE(BufferHolds(0, 1, 0xAA));
}

TEST_F(UsbFloppyTest, WriteProtectedDiskIsHeldReadOnly) {
  drive->writeProtected = true;
  // Protection does not make a drive unusable, although the read-write open fails with EROFS; the
  // backend falls back to a read-only one.
  EXPECT_EQ(floppy->CheckUsable(), "");
  ASSERT_TRUE(floppy->Open());
  EXPECT_TRUE(floppy->HeldReadOnly());
  EXPECT_EQ(drive->openFlags.back(), O_RDONLY | O_EXCL | O_NONBLOCK);
  EXPECT_EQ(Io(bios::kRead, 2, 0, 1, 18), Status::kOk);
  EXPECT_EQ(Io(bios::kWrite, 2, 0, 1, 18), Status::kWriteProtected);
  EXPECT_EQ(Format(2, 0), Status::kWriteProtected);
  // Nothing was sent at all: on a disk held read-only the refusal comes from the backend.
  EXPECT_EQ(drive->Opcodes(scsi::opcode::kWrite10), 0);
  EXPECT_EQ(drive->Opcodes(scsi::opcode::kFormatUnit), 0);
  EXPECT_TRUE(floppy->WriteProtected());
  // Protection belongs to the disk, not to the drive's abilities, so it does not clear this
  // answer; a refused format does.
  EXPECT_TRUE(floppy->CanFormatTracks());

  // A writable disk goes in: the change first, then the write reaches it.
  drive->writeProtected = false;
  drive->attentions.push_back({6, 0x28, 0});
  std::fill(buffer.begin(), buffer.end(), 0x77);
  EXPECT_EQ(Io(bios::kWrite, 2, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kWrite, 2, 0, 1, 1), Status::kOk);
  EXPECT_FALSE(floppy->HeldReadOnly());
  EXPECT_EQ(drive->disk[2 * 36 * disk::kGeometry1440.sectorBytes], 0x77);
  // The read-only descriptor was closed when the read-write one replaced it, and the earlier
  // CheckUsable kept none open.
  EXPECT_EQ(drive->openFds, 1);
}

// The descriptor stays read-write here, so the refusal has to come from what the drive answers and
// not from how the device was opened.
TEST_F(UsbFloppyTest, ProtectionTheDriveReports) {
  ASSERT_TRUE(floppy->Open());
  drive->writeProtected = true;  // the kernel did not know at the open
  EXPECT_EQ(Io(bios::kWrite, 3, 1, 1, 18), Status::kWriteProtected);
  EXPECT_EQ(Format(3, 1), Status::kWriteProtected);
  EXPECT_TRUE(floppy->WriteProtected());
}

TEST_F(UsbFloppyTest, EjectedThenInserted) {
  ASSERT_TRUE(floppy->Open());
  drive->present = false;
  // The eject is told once as a change. After that the drive answers NOT READY, which becomes a
  // timeout for reads, writes, verifies and formats alike.
  drive->attentions.push_back({6, 0x3A, 0});
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kTimeout);
  EXPECT_EQ(Io(bios::kWrite, 0, 0, 1, 1), Status::kTimeout);
  EXPECT_EQ(Io(bios::kVerify, 0, 0, 1, 1), Status::kTimeout);
  EXPECT_EQ(Format(3, 0), Status::kTimeout);
  EXPECT_EQ(Io(bios::kReset, 0, 0, 0, 0), Status::kOk) << "the drive still answers";

  drive->present = true;
  drive->attentions.push_back({6, 0x28, 0});
  EXPECT_EQ(Io(bios::kVerify, 0, 0, 1, 18), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 18), Status::kOk);
  EXPECT_TRUE(BufferHoldsDisk(0, 0, 18));
}

TEST_F(UsbFloppyTest, DiskSwappedBetweenOperations) {
  ASSERT_TRUE(floppy->Open());
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);
  floppy->Close();
  // Another disk goes in while the device is closed; the kernel takes the attention at the open.
  drive->attentions.push_back({6, 0x28, 0});
  ASSERT_TRUE(floppy->Open());
  EXPECT_TRUE(drive->attentions.empty());
  // No attention is left for the read to meet. The change shows only because the backend remembers
  // the sequence number from before the close and finds it grown.
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);
  // Or the kernel's polling notices one while the device is open.
  ++drive->sequence;
  EXPECT_EQ(Format(1, 0), Status::kDiskChanged);
  EXPECT_EQ(Format(1, 0), Status::kOk);
  // A swap that shows both ways (the kernel saw its eject, the drive reports the insert) is
  // one change.
  floppy->Close();
  ASSERT_TRUE(floppy->Open());
  ++drive->sequence;
  drive->attentions.push_back({6, 0x28, 0});
  // Both signs have to be used up by this one request; if either were left, the verify after it
  // would report the same swap again.
  EXPECT_EQ(Io(bios::kVerify, 0, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kVerify, 0, 0, 1, 1), Status::kOk);
}

TEST_F(UsbFloppyTest, OneChangeAnswersSixOnce) {
  ASSERT_TRUE(floppy->Open());
  // A drive that was reset and then saw a new disk reports two attentions back to back.
  drive->attentions = {{6, 0x29, 0}, {6, 0x28, 0}};
  // The read meets the first attention, and the second must be cleared within the same request for
  // the next read to succeed.
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);
  EXPECT_TRUE(BufferHoldsDisk(0, 0, 1));
  // Later attentions are new changes again.
  drive->attentions = {{6, 0x28, 0}};
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged);
}

TEST_F(UsbFloppyTest, ChangeSeenOutsideATransferIsAnsweredByTheNext) {
  ASSERT_TRUE(floppy->Open());
  drive->attentions = {{6, 0x28, 0}};
  // The reset takes the attention from the drive and still succeeds, so the backend has to keep
  // the change itself for the next transfer to report.
  EXPECT_EQ(Io(bios::kReset, 0, 0, 0, 0), Status::kOk);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged);
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kOk);

  drive->attentions = {{6, 0x28, 0}};
  // Asking about the change line does not use up the change, and neither does the protection
  // query. The format after them reports it, and only then is the line clear.
  EXPECT_TRUE(floppy->DiskChangeLine());
  EXPECT_FALSE(floppy->WriteProtected());
  EXPECT_EQ(Format(4, 0), Status::kDiskChanged);
  EXPECT_EQ(Format(4, 0), Status::kOk);
  EXPECT_FALSE(floppy->DiskChangeLine());
}

TEST_F(UsbFloppyTest, FormatSendsTheSideInItsParameterList) {
  ASSERT_TRUE(floppy->Open());
  EXPECT_EQ(Format(20, 1), Status::kOk);
  // The command names track 20 in byte 2 and a list of 12 bytes in byte 8, but has no place for
  // the side, which travels in the second byte of the list.
  EXPECT_EQ(drive->cdbs.back(),
            (std::vector<std::uint8_t>{0x04, 0x17, 20, 0, 0, 0, 0, 0, 12, 0, 0, 0}));
  ASSERT_EQ(drive->formatLists.size(), 1u);
  EXPECT_EQ(drive->formatLists[0][1], 0xB1);
  EXPECT_EQ(Format(80, 0), Status::kBadCommand);
}

TEST_F(UsbFloppyTest, RefusedFormatIsNeverASuccess) {
  drive->refuseFormat = true;
  ASSERT_TRUE(floppy->Open());
  EXPECT_TRUE(floppy->CanFormatTracks());
  EXPECT_EQ(Format(0, 0), Status::kResetFailed);
  EXPECT_FALSE(floppy->CanFormatTracks());
  EXPECT_EQ(Format(0, 1), Status::kResetFailed);
  // The first refusal is remembered, so the second side fails without a command. The memory
  // belongs to the backend and outlasts a close and a new open.
  EXPECT_EQ(drive->Opcodes(scsi::opcode::kFormatUnit), 1) << "asked once";
  floppy->Close();
  ASSERT_TRUE(floppy->Open());
  EXPECT_FALSE(floppy->CanFormatTracks());
}

TEST_F(UsbFloppyTest, DriveWithoutForceUnitAccess) {
  drive->refuseFua = true;
  ASSERT_TRUE(floppy->Open());
  EXPECT_EQ(Io(bios::kRead, 1, 0, 1, 18), Status::kOk);
  EXPECT_TRUE(BufferHoldsDisk(0, 36, 18));
  EXPECT_EQ(drive->cdbs.back()[1], 0);
  EXPECT_EQ(Io(bios::kWrite, 1, 0, 1, 1), Status::kOk);
  // Two reads and one write: the first read is refused with the force-unit-access bit and repeated
  // without it, and from then on the bit is left out.
  EXPECT_EQ(drive->Opcodes(scsi::opcode::kRead10) + drive->Opcodes(scsi::opcode::kWrite10), 3);
}

TEST_F(UsbFloppyTest, TransportFailures) {
  ASSERT_TRUE(floppy->Open());
  drive->failTransport = true;
  // A device that is gone gives a timeout, even for a reset, which succeeds when a drive is merely
  // empty. The other transport errors below count as a controller failure.
  drive->transportFailure.error = ENODEV;
  EXPECT_EQ(Io(bios::kRead, 0, 0, 1, 1), Status::kTimeout);
  EXPECT_EQ(Io(bios::kReset, 0, 0, 0, 0), Status::kTimeout);
  drive->transportFailure = {};
  drive->transportFailure.host = 0x07;
  EXPECT_EQ(Io(bios::kWrite, 0, 0, 1, 1), Status::kControllerFailure);
  drive->transportFailure = {};
  drive->transportFailure.status = 0x08;  // BUSY
  EXPECT_EQ(Io(bios::kVerify, 0, 0, 1, 1), Status::kControllerFailure);
}

TEST_F(UsbFloppyTest, ClosedDeviceFailsLikeADeadCall) {
  // The status number equals the function number, as if the call had returned with its register
  // untouched. Nothing reaches the drive.
  EXPECT_EQ(ToNumber(Io(bios::kRead, 0, 0, 1, 1)), bios::kRead);
  EXPECT_EQ(ToNumber(Format(0, 0)), bios::kFormat);
  EXPECT_TRUE(drive->cdbs.empty());
}

TEST_F(UsbFloppyTest, StartUpMessagesSayWhatToDo) {
  drive->openError = EACCES;
  EXPECT_NE(floppy->CheckUsable().find("Join the group \"disk\""), std::string::npos);
  drive->openError = EBUSY;
  EXPECT_NE(floppy->CheckUsable().find("in use by another program"), std::string::npos);
  drive->openError = 0;
  // The mount table writes a space in a path as \040, so the message must decode it, and the
  // umount command needs quotes. The whole disk is what gets named here, not the partition listed
  // first.
  drive->mounts = "/dev/sdb1 /media/x y vfat rw 0 0\n/dev/sdb /media/floppy\\040disk vfat rw 0 0\n";
  const std::string mounted = floppy->CheckUsable();
  EXPECT_NE(mounted.find("is mounted on /media/floppy disk"), std::string::npos) << mounted;
  EXPECT_NE(mounted.find("umount \"/media/floppy disk\""), std::string::npos) << mounted;
  drive->mounts.clear();
  EXPECT_EQ(floppy->CheckUsable(), "");
}

// The open takes the disk's format from READ FORMAT CAPACITIES' current descriptor.
TEST_F(UsbFloppyTest, OpenTakesTheFormatFromTheCurrentCapacity) {
  using Source = Backend::GeometrySource;
  struct Case {
    const char* what;
    void (*setUp)(FakeUfiDrive&);
    int sectorsPerSide;  // 0: the open is refused
    // Checked only where the open succeeds; for refused disks the value in the table is not looked
    // at.
    Source source;
    std::vector<std::string> refusal;  // all in the message
  };
  // kFound marks a size read from a formatted disk, kMedium one judged from the blank medium, and
  // kTaken the 1.44 MB default when there is no disk. The DMF size is 21 * 160 = 3360 blocks, the
  // 2.88 MB one 36 * 160 = 5760.
  const Case cases[] = {
      {"a formatted 1.44 MB disk", [](FakeUfiDrive&) {}, 18, Source::kFound, {}},
      {"a formatted 720 KB disk",
       [](FakeUfiDrive& d) { d.capacityBlocks = 1440; },
       9,
       Source::kFound,
       {}},
      {"an unformatted double-density medium",
       [](FakeUfiDrive& d) {
         d.capacityType = 1;
         d.capacityBlocks = 1440;
       },
       9,
       Source::kMedium,
       {}},
      {"an unformatted high-density medium",
       [](FakeUfiDrive& d) { d.capacityType = 1; },
       18,
       Source::kMedium,
       {}},
      {"an empty drive", [](FakeUfiDrive& d) { d.present = false; }, 18, Source::kTaken, {}},
      {"a drive without the command: the kernel's capacity",
       [](FakeUfiDrive& d) { d.refuseCapacities = true; },
       18,
       Source::kFound,
       {}},
      {"a drive without the command, holding a 720 KB disk",
       [](FakeUfiDrive& d) {
         d.refuseCapacities = true;
         d.capacity = disk::kGeometry1440.Bytes() / 2;
       },
       9,
       Source::kFound,
       {}},
      {"a drive without the command, holding no disk",
       [](FakeUfiDrive& d) {
         d.refuseCapacities = true;
         d.capacity = 0;
       },
       18,
       Source::kTaken,
       {}},
      {"a drive without the command, holding a DMF disk",
       [](FakeUfiDrive& d) {
         d.refuseCapacities = true;
         d.capacity = 3360 * 512;
       },
       0,
       Source::kTaken,
       {"holds 3360 blocks of 512 bytes, a 1.68 MB DMF disk"}},
      {"a DMF disk",
       [](FakeUfiDrive& d) { d.capacityBlocks = 3360; },
       0,
       Source::kTaken,
       {"/dev/sdb holds 3360 blocks of 512 bytes, a 1.68 MB DMF disk",
        "reads only 720 KB and 1.44 MB disks", "/dev/fd0"}},
      {"a 2.88 MB disk",
       [](FakeUfiDrive& d) { d.capacityBlocks = 5760; },
       0,
       Source::kTaken,
       {"5760 blocks of 512 bytes, a 2.88 MB disk", "reads only 720 KB and 1.44 MB"}},
      {"a disk of no known format",
       [](FakeUfiDrive& d) { d.capacityBlocks = 2000; },
       0,
       Source::kTaken,
       {"holds 2000 blocks of 512 bytes: a USB floppy drive"}},
      {"a disk of 1024-byte blocks",
       [](FakeUfiDrive& d) { d.capacityBlockBytes = 1024; },
       0,
       Source::kTaken,
       {"2880 blocks of 1024 bytes:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own drive and backend, so no format or refusal is carried over from the
    // case before.
    auto owned = std::make_unique<FakeUfiDrive>();
    FakeUfiDrive& fake = *owned;
    c.setUp(fake);
    UsbFloppy usb("/dev/sdb", std::move(owned));
    EXPECT_EQ(usb.Open(), c.sectorsPerSide != 0);
    EXPECT_EQ(usb.IsOpen(), c.sectorsPerSide != 0);
    if (c.sectorsPerSide != 0) {
      EXPECT_EQ(usb.DiskGeometry().sectorsPerSide, c.sectorsPerSide);
      // 80 tracks of 2 sides make 160 sides: 9 sectors a side give 1440 blocks and 18 give 2880.
      EXPECT_EQ(usb.DiskGeometry().Sectors(), c.sectorsPerSide * 160);
      EXPECT_EQ(usb.DiskGeometrySource(), c.source);
      EXPECT_EQ(usb.LastError(), "");
    } else {
      EXPECT_EQ(fake.openFds, 0) << "a refused disk leaves the device closed";
    }
    for (const std::string& part : c.refusal)
      EXPECT_NE(usb.LastError().find(part), std::string::npos) << usb.LastError();
  }
}

// A 720 KB disk's sectors are its own blocks: 9 a side, 1440 in all.
TEST_F(UsbFloppyTest, A720KbDiskIsAddressedWithItsOwnGeometry) {
  drive->capacityBlocks = 1440;
  ASSERT_TRUE(floppy->Open());
  // Track 1, head 1, sector 9: LBA (1 * 2 + 1) * 9 + 8 = 35.
  EXPECT_EQ(Io(bios::kRead, 1, 1, 9, 1), Status::kOk);
  EXPECT_EQ(drive->cdbs.back(), (std::vector<std::uint8_t>{0x28, 0x08, 0, 0, 0, 35, 0, 0, 1, 0}));
  EXPECT_TRUE(BufferHoldsDisk(0, 35, 1));
  const std::size_t sent = drive->cdbs.size();
  // Sector 10 does not exist on a side of 9, so the start itself is a bad command. The next
  // request starts on the last block, 1439, and runs off the end, which is sector not found.
  EXPECT_EQ(Io(bios::kRead, 1, 1, 10, 1), Status::kBadCommand);
  EXPECT_EQ(Io(bios::kRead, 79, 1, 9, 2), Status::kSectorNotFound);
  EXPECT_EQ(drive->cdbs.size(), sent);
  // Four address bytes for each of the 9 sectors of a side.
  ASSERT_EQ(floppy->FormatSide(0, 3, 1, std::vector<std::uint8_t>(4 * 9)), Status::kOk);
  ASSERT_FALSE(drive->formatLists.empty());
  // The format descriptor names the whole double-density medium: 1440 blocks of 512 bytes.
  EXPECT_EQ(drive->formatLists.back(),
            (std::vector<std::uint8_t>{0, 0xB1, 0, 8, 0, 0, 0x05, 0xA0, 0, 0, 0x02, 0}));
}

// A blank disk is formatted at a chosen size: the two these drives take.
TEST_F(UsbFloppyTest, UseGeometryTakesTheTwoFormatsOfTheseDrives) {
  drive->present = false;
  ASSERT_TRUE(floppy->Open());
  for (const FormatFacts& facts : Formats()) {
    SCOPED_TRACE(facts.name);
    const bool readable = facts.rateKbps == 250 || facts.geometry.sectorsPerSide == 18;
    const Geometry before = floppy->DiskGeometry();
    EXPECT_EQ(floppy->UseGeometry(facts.geometry), readable);
    // A refused geometry must leave the one chosen before it in force.
    EXPECT_EQ(floppy->DiskGeometry(), readable ? facts.geometry : before);
  }
  // Every later open takes the last one chosen, whatever the drive names.
  ASSERT_TRUE(floppy->UseGeometry(FactsOf(DiskFormat::k720).geometry));
  drive->present = true;
  const std::size_t sent = drive->cdbs.size();
  // The fake would now name a 1.44 MB disk of 2880 blocks, so a geometry of 720 KB can only come
  // from the earlier choice.
  ASSERT_TRUE(floppy->Open());
  EXPECT_EQ(floppy->DiskGeometry(), FactsOf(DiskFormat::k720).geometry);
  EXPECT_EQ(drive->cdbs.size(), sent) << "the open asks nothing";
}

TEST_F(UsbFloppyTest, DetectsARemovableDiskOfTheFloppySize) {
  struct Case {
    const char* what;
    std::array<std::uint8_t, 2> inquiry;
    std::uint64_t capacity;
    bool floppy;
  };
  // The size must be one of the two floppy sizes, and the device must be both removable and a
  // direct-access disk. 1.68 MB fails although it fits a floppy: 21 sectors a side is not a format
  // the backend reads.
  const Case cases[] = {
      {"removable 1.44 MB", {0x00, 0x80}, disk::kGeometry1440.Bytes(), true},
      {"removable 720 KB", {0x00, 0x80}, disk::kGeometry1440.Bytes() / 2, true},
      {"removable 1.68 MB", {0x00, 0x80}, disk::kGeometry1440.Bytes() / 18 * 21, false},
      {"removable 16 MB", {0x00, 0x80}, 16u << 20, false},
      {"fixed 1.44 MB", {0x00, 0x00}, disk::kGeometry1440.Bytes(), false},
      {"removable optical", {0x05, 0x80}, disk::kGeometry1440.Bytes(), false},
  };
  for (const Case& c : cases) {
    drive->inquiry = c.inquiry;
    drive->capacity = c.capacity;
    EXPECT_EQ(IsUsbFloppyDrive(*drive, "/dev/sdb"), c.floppy) << c.what;
    // The probe opens read-only and without O_EXCL, so it does not claim the device just to look
    // at it.
    EXPECT_EQ(drive->openFlags.back(), O_RDONLY | O_NONBLOCK);
  }
  EXPECT_EQ(drive->openFds, 0);
  EXPECT_FALSE(IsUsbFloppyDrive(*drive, "/dev/nothing"));
}

}  // namespace
}  // namespace sx::disk
