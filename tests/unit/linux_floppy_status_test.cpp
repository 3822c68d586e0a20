#include <linux/fdreg.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "disk/backends/floppy_status.h"
#include "disk/bios.h"

namespace sx::disk::floppy {
namespace {

constexpr std::uint8_t kAbnormal = 0x40;

TEST(LinuxFloppyStatus, ControllerResultBytes) {
  struct Case {
    std::uint8_t st0, st1, st2;
    int expected;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x00, status::kOk},
      {0x04, 0x00, 0x00, status::kOk},  // head 1, normal end
      {kAbnormal, ST1_EOC, 0x00, status::kOk},
      {kAbnormal, ST1_MAM, 0x00, status::kAddressMarkNotFound},
      {kAbnormal, 0x00, ST2_MAM, status::kAddressMarkNotFound},
      {kAbnormal, ST1_WP, 0x00, status::kWriteProtected},
      {kAbnormal, ST1_ND, 0x00, status::kSectorNotFound},
      {kAbnormal, ST1_CRC, 0x00, status::kCrcError},
      {kAbnormal, ST1_CRC, ST2_CRC, status::kCrcError},
      {kAbnormal, ST1_ND, ST2_WC, status::kSeekFailed},
      {kAbnormal, ST1_ND, ST2_BC, status::kSeekFailed},
      {kAbnormal | ST0_ECE, 0x00, 0x00, status::kSeekFailed},
      {kAbnormal, ST1_OR, 0x00, kDmaOverrun},
      {kAbnormal | ST0_NR, 0x00, 0x00, status::kTimeout},
      {0xC0, 0x00, 0x00, status::kTimeout},
      {0x80, 0x00, 0x00, status::kControllerFailure},
      {kAbnormal, 0x00, 0x00, status::kControllerFailure},
      {kAbnormal, ST1_WP | ST1_ND, 0x00, status::kWriteProtected},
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
    int expected;
  };
  const Case cases[] = {
      {EIO, Transfer::Read, status::kCrcError},
      {EIO, Transfer::Write, status::kCrcError},
      {EROFS, Transfer::Write, status::kWriteProtected},
      {EPERM, Transfer::Write, status::kWriteProtected},
      {EPERM, Transfer::Format, status::kWriteProtected},
      {EPERM, Transfer::Read, status::kControllerFailure},
      {ENXIO, Transfer::Read, status::kTimeout},
      {ENOMEDIUM, Transfer::Write, status::kTimeout},
      {ENODEV, Transfer::Reset, status::kTimeout},
      {EINVAL, Transfer::Format, status::kBadCommand},
      {ENOSPC, Transfer::Write, status::kSectorNotFound},
      {EXDEV, Transfer::Read, status::kControllerFailure},  // not in the table
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusFromErrno(c.error, c.transfer), c.expected) << c.error;
  }
}

TEST(LinuxFloppyStatus, NoErrnoIsSuccess) {
  for (int error = 1; error < 140; ++error) {
    for (Transfer t : {Transfer::Read, Transfer::Write, Transfer::Format, Transfer::Reset}) {
      EXPECT_NE(StatusFromErrno(error, t), status::kOk) << error;
      EXPECT_NE(StatusFromErrno(error, t), status::kDiskChanged) << error;
    }
  }
}

}  // namespace
}  // namespace sx::disk::floppy
