/*
 * Passes the drive code's requests to the kernel as system calls and folds each outcome into one
 * number: the call's own result, or the negated errno. The descriptor from Open goes into the
 * later calls and stays the caller's to close, since the class keeps no state. Block transfers and
 * most ioctls repeat on EINTR; a raw controller command is issued once. Mount table, device number
 * and group lookups go to device_node.
 */
#include "disk/backends/floppy_driver.h"
#include "disk/backends/device_node.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sx::disk {
namespace {

// Must run directly after the system call, before anything else can overwrite errno: -1 with EBUSY
// becomes -EBUSY.
int Result(int rc) {
  return rc < 0 ? -errno : rc;
}

// A short count passes through unchanged, so callers must compare it with the bytes they asked
// for: 4096 back from a 9216-byte read is no error here.
long long ByteResult(ssize_t rc) {
  return rc < 0 ? -static_cast<long long>(errno) : rc;
}

// An ioctl retried when a signal interrupts it before the driver took it.
template <typename Arg>
int Ioctl(int fd, unsigned long request, Arg arg) {
  int rc;
  do {
    rc = ::ioctl(fd, request, arg);
  } while (rc < 0 && errno == EINTR);
  return Result(rc);
}

class KernelFloppyDriver final : public FloppyDriver {
 public:
  int Open(const std::string& path, int flags) override {
    int fd;
    do {
      fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return Result(fd);
  }
  void Close(int fd) override { ::close(fd); }

  int GetDriveParams(int fd, floppy_drive_params& params) override {
    return Ioctl(fd, FDGETDRVPRM, &params);
  }
  int GetDriveType(int fd, std::string& name) override {
    floppy_drive_name buffer{};
    const int rc = Ioctl(fd, FDGETDRVTYP, &buffer);
    // The length is bounded because a name filling the whole buffer would have no terminator. On
    // failure `name` keeps its old value.
    if (rc == 0) name.assign(buffer, strnlen(buffer, sizeof buffer));
    return rc;
  }
  int SetGeometry(int fd, const floppy_struct& geometry) override {
    return Ioctl(fd, FDSETPRM, &geometry);
  }
  int GetMaxErrors(int fd, floppy_max_errors& limits) override {
    return Ioctl(fd, FDGETMAXERRS, &limits);
  }
  int SetMaxErrors(int fd, const floppy_max_errors& limits) override {
    return Ioctl(fd, FDSETMAXERRS, &limits);
  }
  int Flush(int fd) override { return Ioctl(fd, FDFLUSH, 0); }
  // FD_RESET_ALWAYS resets the controller even when the driver sees no need for it.
  int Reset(int fd) override { return Ioctl(fd, FDRESET, FD_RESET_ALWAYS); }
  int PollDriveState(int fd, floppy_drive_struct& state) override {
    return Ioctl(fd, FDPOLLDRVSTAT, &state);
  }
  int FormatBegin(int fd) override { return Ioctl(fd, FDFMTBEG, 0); }
  int FormatTrack(int fd, const format_descr& side) override { return Ioctl(fd, FDFMTTRK, &side); }
  int FormatEnd(int fd) override { return Ioctl(fd, FDFMTEND, 0); }
  int RawCommand(int fd, floppy_raw_cmd& command) override {
    // Bypasses the retry loop, so an interrupted command is not sent twice; the caller gets
    // -EINTR.
    return Result(::ioctl(fd, FDRAWCMD, &command));
  }

  long long PRead(int fd, void* data, std::size_t bytes, off_t offset) override {
    ssize_t rc;
    do {
      rc = ::pread(fd, data, bytes, offset);
    } while (rc < 0 && errno == EINTR);
    return ByteResult(rc);
  }
  long long PWrite(int fd, const void* data, std::size_t bytes, off_t offset) override {
    ssize_t rc;
    do {
      rc = ::pwrite(fd, data, bytes, offset);
    } while (rc < 0 && errno == EINTR);
    return ByteResult(rc);
  }

  std::string MountTable() override { return device_node::ReadMountTable(); }
  int BlockDeviceNumber(const std::string& path, dev_t& device) override {
    return device_node::BlockDeviceNumber(path, device);
  }
  std::string GroupOwner(const std::string& path) override { return device_node::GroupOwner(path); }
};

}  // namespace

std::unique_ptr<FloppyDriver> MakeKernelFloppyDriver() {
  return std::make_unique<KernelFloppyDriver>();
}

}  // namespace sx::disk
