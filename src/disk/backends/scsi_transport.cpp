/*
 * Carries SCSI commands to a block device through SG_IO, one per call, and returns the kernel's
 * result fields without judging them. Failures come back as values: negative errno from opening
 * and the queries, positive errno in Reply::error from Execute. The object has no fields; the
 * caller holds the descriptor, passes it to each call and closes it. Questions about mounts and
 * device nodes go to device_node.
 */
#include "disk/backends/scsi_transport.h"
#include "disk/backends/device_node.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>

namespace sx::disk::scsi {
namespace {

// Room for a descriptor header and an information descriptor (8 + 12 bytes), with some to spare.
constexpr std::size_t kSenseBytes = 32;
// The driver status bit that says the sense buffer holds data; the rest is the status proper.
constexpr std::uint16_t kDriverSenseFlag = 0x08;

class KernelScsiTransport final : public ScsiTransport {
 public:
  int Open(const std::string& path, int flags) override {
    int fd;
    do {
      // Close-on-exec keeps the drive from staying open in programs this process starts.
      fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
  }
  void Close(int fd) override { ::close(fd); }

  Reply Execute(int fd, std::span<const std::uint8_t> cdb, DataDirection direction,
                std::span<std::uint8_t> data, unsigned timeoutMs) override {
    std::uint8_t sense[kSenseBytes] = {};
    sg_io_hdr_t header{};
    header.interface_id = 'S';
    switch (direction) {
      case DataDirection::None:
        header.dxfer_direction = SG_DXFER_NONE;
        break;
      case DataDirection::FromDevice:
        header.dxfer_direction = SG_DXFER_FROM_DEV;
        break;
      case DataDirection::ToDevice:
        header.dxfer_direction = SG_DXFER_TO_DEV;
        break;
    }
    header.cmd_len = static_cast<unsigned char>(cdb.size());
    // The header's field is not const, but the kernel only reads the command from it.
    header.cmdp = const_cast<unsigned char*>(cdb.data());
    // Without a data phase the length and pointer stay zero, whatever span was passed.
    if (direction != DataDirection::None) {
      header.dxfer_len = static_cast<unsigned>(data.size());
      header.dxferp = data.data();
    }
    header.mx_sb_len = sizeof sense;
    header.sbp = sense;
    header.timeout = timeoutMs;
    Reply reply;
    int rc;
    do {
      rc = ::ioctl(fd, SG_IO, &header);
    } while (rc < 0 && errno == EINTR);
    // The status fields keep their defaults here and look like success, so callers must test error
    // first.
    if (rc < 0) {
      reply.error = errno;
      return reply;
    }
    reply.status = header.status;
    reply.host = header.host_status;
    // A raw 0x08 becomes 0, so fetched sense data is not taken for a driver failure; 0x0E becomes
    // 0x06, which compares equal to kDriverTimeout.
    reply.driver = static_cast<std::uint16_t>(header.driver_status & ~kDriverSenseFlag);
    reply.residual = header.resid;
    // Copies only what the kernel wrote, out of a stack buffer that ends with this call; nothing
    // written gives an empty vector.
    reply.sense.assign(sense, sense + std::min<std::size_t>(header.sb_len_wr, sizeof sense));
    return reply;
  }

  int CapacityBytes(int fd, std::uint64_t& bytes) override {
    return ::ioctl(fd, BLKGETSIZE64, &bytes) < 0 ? -errno : 0;
  }
  int DiskSequence(int fd, std::uint64_t& sequence) override {
    return ::ioctl(fd, BLKGETDISKSEQ, &sequence) < 0 ? -errno : 0;
  }
  std::string MountTable() override { return device_node::ReadMountTable(); }
  int BlockDeviceNumber(const std::string& path, dev_t& device) override {
    return device_node::BlockDeviceNumber(path, device);
  }
  std::string GroupOwner(const std::string& path) override { return device_node::GroupOwner(path); }
};

}  // namespace

// One instance can serve several descriptors.
std::unique_ptr<ScsiTransport> MakeKernelScsiTransport() {
  return std::make_unique<KernelScsiTransport>();
}

}  // namespace sx::disk::scsi
