#include "disk/backends/floppy_status.h"

#include <linux/fdreg.h>

#include <array>
#include <cerrno>

#include "disk/bios.h"

namespace sx::disk::floppy {
namespace {

struct ErrnoStatus {
  int error;
  int readStatus;   // reads, verifies and resets
  int writeStatus;  // writes and formats
};

// The one errno table. EIO is what the driver answers for a sector it could not transfer.
constexpr std::array kErrnoTable{
    ErrnoStatus{EIO, status::kCrcError, status::kCrcError},
    ErrnoStatus{EROFS, status::kControllerFailure, status::kWriteProtected},
    ErrnoStatus{EPERM, status::kControllerFailure, status::kWriteProtected},
    ErrnoStatus{EACCES, status::kControllerFailure, status::kWriteProtected},
    ErrnoStatus{ENXIO, status::kTimeout, status::kTimeout},
    ErrnoStatus{ENOMEDIUM, status::kTimeout, status::kTimeout},
    ErrnoStatus{ENODEV, status::kTimeout, status::kTimeout},
    ErrnoStatus{ETIMEDOUT, status::kTimeout, status::kTimeout},
    ErrnoStatus{EBUSY, status::kTimeout, status::kTimeout},
    ErrnoStatus{EINTR, status::kTimeout, status::kTimeout},
    ErrnoStatus{EAGAIN, status::kTimeout, status::kTimeout},
    ErrnoStatus{ENOSPC, status::kSectorNotFound, status::kSectorNotFound},
    ErrnoStatus{EINVAL, status::kBadCommand, status::kBadCommand},
    ErrnoStatus{ENOTTY, status::kBadCommand, status::kBadCommand},
    ErrnoStatus{EOPNOTSUPP, status::kBadCommand, status::kBadCommand},
    ErrnoStatus{EFAULT, status::kBadCommand, status::kBadCommand},
    ErrnoStatus{EBADF, status::kBadCommand, status::kBadCommand},
};

// An errno value outside the table: the controller failed in a way we cannot name.
constexpr int kUnknownErrnoStatus = status::kControllerFailure;

// Interrupt codes of ST0 (bits 6 and 7).
constexpr std::uint8_t kIcNormal = 0x00;
constexpr std::uint8_t kIcInvalidCommand = 0x80;
constexpr std::uint8_t kIcReadyChanged = 0xC0;

}  // namespace

int StatusFromErrno(int error, Transfer transfer) {
  const bool writing = transfer == Transfer::Write || transfer == Transfer::Format;
  for (const ErrnoStatus& entry : kErrnoTable) {
    if (entry.error == error) return writing ? entry.writeStatus : entry.readStatus;
  }
  return kUnknownErrnoStatus;
}

int StatusFromController(std::uint8_t st0, std::uint8_t st1, std::uint8_t st2) {
  const std::uint8_t ic = st0 & ST0_INTR;
  if (ic == kIcNormal) return status::kOk;
  if (ic == kIcInvalidCommand) return status::kControllerFailure;
  if (ic == kIcReadyChanged || (st0 & ST0_NR)) return status::kTimeout;
  // Abnormal termination: the first cause in the order a BIOS tests them.
  if (st1 & ST1_WP) return status::kWriteProtected;
  if ((st1 & ST1_CRC) || (st2 & ST2_CRC)) return status::kCrcError;
  if (st1 & ST1_OR) return kDmaOverrun;
  if ((st0 & ST0_ECE) || (st2 & (ST2_WC | ST2_BC))) return status::kSeekFailed;
  if ((st1 & ST1_MAM) || (st2 & ST2_MAM)) return status::kAddressMarkNotFound;
  if (st1 & ST1_ND) return status::kSectorNotFound;
  if (st1 & ST1_EOC) return status::kOk;  // ran to the end of the cylinder: all sectors moved
  return status::kControllerFailure;
}

}  // namespace sx::disk::floppy
