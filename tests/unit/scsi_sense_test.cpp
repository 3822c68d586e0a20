/*
 * Checks how a failed SCSI command becomes one of the disk Status values. There are two routes:
 * StatusFromTransport judges a Reply by its error, host and driver fields, while ParseSense
 * decodes the drive's sense bytes and StatusFromSense maps the result. The sense tests build their
 * input with one helper and also cover the failing block number, the newer descriptor layout and
 * unusable data. The last test covers the two yes-or-no questions asked of the same parsed sense:
 * was the medium changed, and was the command refused.
 */
#include "disk/backends/scsi_sense.h"

#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

#include "disk/bios.h"

namespace sx::disk::scsi {
namespace {

// Builds 18 bytes of fixed-format sense data: response code 70h, the key in byte 2 and the two
// additional codes in bytes 12 and 13. Byte 7 counts the bytes after it, 18 - 8 = 10. The VALID
// bit stays clear, so no block number is reported unless a test sets it.
std::vector<std::uint8_t> Fixed(int key, int asc, int ascq) {
  std::vector<std::uint8_t> s(18, 0);
  s[0] = 0x70;
  s[2] = static_cast<std::uint8_t>(key);
  s[7] = 10;
  s[12] = static_cast<std::uint8_t>(asc);
  s[13] = static_cast<std::uint8_t>(ascq);
  return s;
}

TEST(ScsiSense, StatusTable) {
  struct Case {
    int key, asc, ascq;
    Status status;
  };
  // Neither key nor code decides alone. Code 14h gives kSectorNotFound under key 3 and key 4
  // alike, yet 3Ah is a timeout under key 2 and a disk change under key 6. Under key 5, 21h means
  // a missing sector while 24h is a controller failure.
  const Case cases[] = {
      {0x3, 0x11, 0x00, Status::kCrcError},        // unrecovered read error
      {0x3, 0x11, 0x05, Status::kCrcError},        // L-EC uncorrectable
      {0x3, 0x0C, 0x00, Status::kCrcError},        // write error
      {0x3, 0x31, 0x00, Status::kCrcError},        // medium format corrupted
      {0x3, 0x14, 0x01, Status::kSectorNotFound},  // record not found
      {0x4, 0x14, 0x00, Status::kSectorNotFound},  // ID not found under another key
      {0x5, 0x21, 0x00, Status::kSectorNotFound},  // block outside the medium
      {0x3, 0x12, 0x00, Status::kAddressMarkNotFound},
      {0x3, 0x13, 0x00, Status::kAddressMarkNotFound},
      {0x4, 0x02, 0x00, Status::kSeekFailed},
      {0x4, 0x15, 0x01, Status::kSeekFailed},
      {0x7, 0x27, 0x00, Status::kWriteProtected},
      {0x2, 0x3A, 0x00, Status::kTimeout},  // no medium
      {0x2, 0x04, 0x01, Status::kTimeout},  // becoming ready
      {0x6, 0x28, 0x00, Status::kDiskChanged},
      {0x6, 0x3A, 0x00, Status::kDiskChanged},        // the medium was taken out
      {0x6, 0x29, 0x00, Status::kDiskChanged},        // reset: any disk may be in
      {0x1, 0x17, 0x01, Status::kOk},                 // recovered: the data moved
      {0x6, 0x2A, 0x01, Status::kControllerFailure},  // another unit attention
      {0x7, 0x00, 0x00, Status::kControllerFailure},  // data protect without WP
      {0xB, 0x00, 0x06, Status::kControllerFailure},  // aborted command
      {0x5, 0x24, 0x00, Status::kControllerFailure},  // invalid field in CDB
      {0x4, 0x44, 0x00, Status::kControllerFailure},  // internal target failure
      {0x0, 0x00, 0x00, Status::kControllerFailure},  // CHECK CONDITION without a reason
  };
  for (const Case& c : cases) {
    const Sense sense = ParseSense(Fixed(c.key, c.asc, c.ascq));
    ASSERT_TRUE(sense.valid);
    EXPECT_EQ(StatusFromSense(sense), c.status)
        << std::hex << c.key << "/" << c.asc << "/" << c.ascq;
  }
  // Empty sense data still has to give a failure: the command did not succeed, and nothing says
  // why.
  EXPECT_EQ(StatusFromSense(ParseSense({})), Status::kControllerFailure);
}

TEST(ScsiSense, TransportFailures) {
  struct Case {
    Reply reply;
    Status status;
  };
  // Each helper sets one field and leaves the others at their defaults, so a row tests a single
  // layer's failure. The first row, a default Reply, shows that those defaults mean success.
  auto error = [](int e) {
    Reply r;
    r.error = e;
    return r;
  };
  auto host = [](int h) {
    Reply r;
    r.host = static_cast<std::uint16_t>(h);
    return r;
  };
  Reply timedOut;
  timedOut.driver = kDriverTimeout;
  Reply driverError;
  driverError.driver = 0x04;
  // A device or medium that is gone, or a host that gets no answer, counts as kTimeout, the same
  // status the sense table gives for an empty drive. Other transport errors become
  // kControllerFailure.
  const Case cases[] = {
      {Reply{}, Status::kOk},
      {error(ENODEV), Status::kTimeout},
      {error(ENXIO), Status::kTimeout},
      {error(ENOMEDIUM), Status::kTimeout},
      {error(EIO), Status::kControllerFailure},
      {error(EPERM), Status::kControllerFailure},
      {host(kHostNoConnect), Status::kTimeout},
      {host(kHostTimeout), Status::kTimeout},
      {host(0x07), Status::kControllerFailure},  // host adapter error
      {timedOut, Status::kTimeout},
      {driverError, Status::kControllerFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusFromTransport(c.reply), c.status)
        << c.reply.error << " " << c.reply.host << " " << c.reply.driver;
  }
}

TEST(ScsiSense, ParsesTheFailingBlock) {
  std::vector<std::uint8_t> fixed = Fixed(0x3, 0x11, 0x00);
  fixed[0] |= 0x80;  // VALID: INFORMATION holds the LBA
  // The block number fills bytes 3 to 6, high byte first: 01h × 256 + B9h = 256 + 185 = 441.
  fixed[5] = 0x01;
  fixed[6] = 0xB9;
  Sense sense = ParseSense(fixed);
  EXPECT_TRUE(sense.hasInformation);
  EXPECT_EQ(sense.information, 441u);
  // Without the VALID bit the zero bytes must not be taken as block 0, which is a real block.
  EXPECT_FALSE(ParseSense(Fixed(0x3, 0x11, 0x00)).hasInformation);

  // Descriptor format with an information descriptor.
  const std::vector<std::uint8_t> descriptor = {0x72, 0x03, 0x11, 0x00, 0, 0, 0, 12, 0x00, 0x0A,
                                                0x80, 0,    0,    0,    0, 0, 0, 0,  0x0B, 0x3F};
  // Here the key is in byte 1 and the codes are in bytes 2 and 3. The descriptor starts at byte 8,
  // and its 80h marks the eight-byte number at its end as valid: 0Bh × 256 + 3Fh = 2879.
  sense = ParseSense(descriptor);
  ASSERT_TRUE(sense.valid);
  EXPECT_EQ(StatusFromSense(sense), Status::kCrcError);
  EXPECT_TRUE(sense.hasInformation);
  EXPECT_EQ(sense.information, 2879u);

  // Too short, or an unknown response code: nothing to go on.
  EXPECT_FALSE(ParseSense(std::vector<std::uint8_t>(fixed.begin(), fixed.begin() + 10)).valid);
  EXPECT_FALSE(ParseSense(std::vector<std::uint8_t>{0x7F, 0, 3, 0}).valid);
}

TEST(ScsiSense, ChangesAndRefusals) {
  EXPECT_TRUE(IsMediumChange(ParseSense(Fixed(0x6, 0x28, 0x00))));
  EXPECT_TRUE(IsMediumChange(ParseSense(Fixed(0x6, 0x3A, 0x00))));
  // Code 3Ah under key 2 only says that the drive is empty; it takes key 6 to report a change.
  EXPECT_FALSE(IsMediumChange(ParseSense(Fixed(0x2, 0x3A, 0x00))));
  EXPECT_FALSE(IsMediumChange(ParseSense(Fixed(0x6, 0x2A, 0x01))));
  EXPECT_TRUE(IsRefused(ParseSense(Fixed(0x5, 0x24, 0x00))));
  EXPECT_TRUE(IsRefused(ParseSense(Fixed(0x5, 0x26, 0x00))));
  EXPECT_TRUE(IsRefused(ParseSense(Fixed(0x5, 0x20, 0x00))));
  // A block out of range is a fault of the address, not a command the drive does not support, so
  // it is not a refusal.
  EXPECT_FALSE(IsRefused(ParseSense(Fixed(0x5, 0x21, 0x00))));
  // The code 24h alone is not enough; the key must be 5 as well.
  EXPECT_FALSE(IsRefused(ParseSense(Fixed(0x3, 0x24, 0x00))));
}

}  // namespace
}  // namespace sx::disk::scsi
