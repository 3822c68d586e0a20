#include "disk/backends/floppy_status.h"

#include <linux/fdreg.h>

#include <array>
#include <cerrno>

#include "disk/bios.h"

namespace sx::disk::floppy {
namespace {

struct ErrnoStatus {
  int error;
  Status readStatus;   // reads, verifies and resets
  Status writeStatus;  // writes and formats
};

// The one errno table. EIO is what the driver answers for a sector it could not transfer.
constexpr std::array kErrnoTable{
    ErrnoStatus{EIO, Status::kCrcError, Status::kCrcError},
    ErrnoStatus{EROFS, Status::kControllerFailure, Status::kWriteProtected},
    ErrnoStatus{EPERM, Status::kControllerFailure, Status::kWriteProtected},
    ErrnoStatus{EACCES, Status::kControllerFailure, Status::kWriteProtected},
    ErrnoStatus{ENXIO, Status::kTimeout, Status::kTimeout},
    ErrnoStatus{ENOMEDIUM, Status::kTimeout, Status::kTimeout},
    ErrnoStatus{ENODEV, Status::kTimeout, Status::kTimeout},
    ErrnoStatus{ETIMEDOUT, Status::kTimeout, Status::kTimeout},
    ErrnoStatus{EBUSY, Status::kTimeout, Status::kTimeout},
    ErrnoStatus{EINTR, Status::kTimeout, Status::kTimeout},
    ErrnoStatus{EAGAIN, Status::kTimeout, Status::kTimeout},
    ErrnoStatus{ENOSPC, Status::kSectorNotFound, Status::kSectorNotFound},
    ErrnoStatus{EINVAL, Status::kBadCommand, Status::kBadCommand},
    ErrnoStatus{ENOTTY, Status::kBadCommand, Status::kBadCommand},
    ErrnoStatus{EOPNOTSUPP, Status::kBadCommand, Status::kBadCommand},
    ErrnoStatus{EFAULT, Status::kBadCommand, Status::kBadCommand},
    ErrnoStatus{EBADF, Status::kBadCommand, Status::kBadCommand},
};

// An errno value outside the table: the controller failed in a way we cannot name.
constexpr Status kUnknownErrnoStatus = Status::kControllerFailure;

// Interrupt codes of ST0 (bits 6 and 7).
constexpr std::uint8_t kIcNormal = 0x00;
constexpr std::uint8_t kIcInvalidCommand = 0x80;
constexpr std::uint8_t kIcReadyChanged = 0xC0;

}  // namespace

Status StatusFromErrno(int error, Transfer transfer) {
  const bool writing = transfer == Transfer::Write || transfer == Transfer::Format;
  for (const ErrnoStatus& entry : kErrnoTable) {
    if (entry.error == error) return writing ? entry.writeStatus : entry.readStatus;
  }
  return kUnknownErrnoStatus;
}

Status StatusFromController(std::uint8_t st0, std::uint8_t st1, std::uint8_t st2) {
  const std::uint8_t ic = st0 & ST0_INTR;
  if (ic == kIcNormal) return Status::kOk;
  if (ic == kIcInvalidCommand) return Status::kControllerFailure;
  if (ic == kIcReadyChanged || (st0 & ST0_NR)) return Status::kTimeout;
  // Abnormal termination: the first cause in the order a BIOS tests them.
  if (st1 & ST1_WP) return Status::kWriteProtected;
  if ((st1 & ST1_CRC) || (st2 & ST2_CRC)) return Status::kCrcError;
  if (st1 & ST1_OR) return Status::kDmaOverrun;
  if ((st0 & ST0_ECE) || (st2 & (ST2_WC | ST2_BC))) return Status::kSeekFailed;
  if ((st1 & ST1_MAM) || (st2 & ST2_MAM)) return Status::kAddressMarkNotFound;
  if (st1 & ST1_ND) return Status::kSectorNotFound;
  if (st1 & ST1_EOC) return Status::kOk;  // ran to the end of the cylinder: all sectors moved
  return Status::kControllerFailure;
}

}  // namespace sx::disk::floppy
