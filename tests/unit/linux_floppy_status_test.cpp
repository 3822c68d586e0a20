/*
 * Checks the two tables that turn floppy errors into BIOS status codes: one from the controller's
 * result bytes ST0, ST1 and ST2, the other from an errno together with the kind of transfer. Both
 * are plain functions, so the cases need no drive and no order.
 */
#include <linux/fdreg.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "disk/backends/floppy_status.h"
#include "disk/bios.h"

namespace sx::disk::floppy {
namespace {

// The top two bits of ST0 tell how the command ended; 01 means it stopped abnormally.
constexpr std::uint8_t kAbnormal = 0x40;

TEST(LinuxFloppyStatus, ControllerResultBytes) {
  struct Case {
    std::uint8_t st0, st1, st2;
    Status expected;
  };
  // Several bits can be set at once, so the order of the tests matters: a wrong or bad cylinder in
  // ST2 wins over ST1_ND, and so does write protection. ST1_EOC alone counts as success although
  // ST0 reports an abnormal end.
  const Case cases[] = {
      {0x00, 0x00, 0x00, Status::kOk},
      {0x04, 0x00, 0x00, Status::kOk},  // head 1, normal end
      {kAbnormal, ST1_EOC, 0x00, Status::kOk},
      {kAbnormal, ST1_MAM, 0x00, Status::kAddressMarkNotFound},
      {kAbnormal, 0x00, ST2_MAM, Status::kAddressMarkNotFound},
      {kAbnormal, ST1_WP, 0x00, Status::kWriteProtected},
      {kAbnormal, ST1_ND, 0x00, Status::kSectorNotFound},
      {kAbnormal, ST1_CRC, 0x00, Status::kCrcError},
      {kAbnormal, ST1_CRC, ST2_CRC, Status::kCrcError},
      {kAbnormal, ST1_ND, ST2_WC, Status::kSeekFailed},
      {kAbnormal, ST1_ND, ST2_BC, Status::kSeekFailed},
      {kAbnormal | ST0_ECE, 0x00, 0x00, Status::kSeekFailed},
      {kAbnormal, ST1_OR, 0x00, Status::kDmaOverrun},
      {kAbnormal | ST0_NR, 0x00, 0x00, Status::kTimeout},
      {0xC0, 0x00, 0x00, Status::kTimeout},
      {0x80, 0x00, 0x00, Status::kControllerFailure},
      {kAbnormal, 0x00, 0x00, Status::kControllerFailure},
      {kAbnormal, ST1_WP | ST1_ND, 0x00, Status::kWriteProtected},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusFromController(c.st0, c.st1, c.st2), c.expected)
        << std::hex << int{c.st0} << " " << int{c.st1} << " " << int{c.st2};
  }
}

TEST(LinuxFloppyStatus, ErrnoTable) {
  struct Case {
    int error;
    Transfer transfer;
    Status expected;
  };
  // EPERM depends on the transfer: for a write or a format it means protection, but a read cannot
  // fail for that reason and gets the general failure.
  const Case cases[] = {
      {EIO, Transfer::Read, Status::kCrcError},
      {EIO, Transfer::Write, Status::kCrcError},
      {EROFS, Transfer::Write, Status::kWriteProtected},
      {EPERM, Transfer::Write, Status::kWriteProtected},
      {EPERM, Transfer::Format, Status::kWriteProtected},
      {EPERM, Transfer::Read, Status::kControllerFailure},
      {ENXIO, Transfer::Read, Status::kTimeout},
      {ENOMEDIUM, Transfer::Write, Status::kTimeout},
      {ENODEV, Transfer::Reset, Status::kTimeout},
      {EINVAL, Transfer::Format, Status::kBadCommand},
      {ENOSPC, Transfer::Write, Status::kSectorNotFound},
      {EXDEV, Transfer::Read, Status::kControllerFailure},  // not in the table
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusFromErrno(c.error, c.transfer), c.expected) << c.error;
  }
}

TEST(LinuxFloppyStatus, NoErrnoIsSuccess) {
  // Covers numbers outside the table too. A failed call must not pass as success, nor as a disk
  // change, which callers treat differently from an error.
  for (int error = 1; error < 140; ++error) {
    for (Transfer t : {Transfer::Read, Transfer::Write, Transfer::Format, Transfer::Reset}) {
      EXPECT_NE(StatusFromErrno(error, t), Status::kOk) << error;
      EXPECT_NE(StatusFromErrno(error, t), Status::kDiskChanged) << error;
    }
  }
}

}  // namespace
}  // namespace sx::disk::floppy
