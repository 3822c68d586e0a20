#pragma once
// The calls UsbFloppy makes to the kernel: SCSI commands through SG_IO on the block device of a
// USB floppy drive, and the few facts of the system around it that start-up checks need (the
// mount table, a device node's number and group, the capacity the kernel knows). A thin
// interface so the unit tests can play the drive's answers; the real one passes every call
// straight to the kernel.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sx::disk {
class SimulatedDrive;
}

namespace sx::disk::scsi {

enum class DataDirection { None, FromDevice, ToDevice };

// What one command came back with.
struct Reply {
  int error = 0;                    // positive errno when SG_IO itself failed (nothing was sent)
  std::uint8_t status = 0;          // SAM status byte: kGood, kCheckCondition, ...
  std::uint16_t host = 0;           // host adapter status (0: the command reached the device)
  std::uint16_t driver = 0;         // driver status, without the "sense valid" flag
  int residual = 0;                 // bytes of the data phase that did not move
  std::vector<std::uint8_t> sense;  // sense bytes the kernel fetched, empty when none
};

// SAM status bytes.
constexpr std::uint8_t kGood = 0x00;
constexpr std::uint8_t kCheckCondition = 0x02;
// Host statuses that mean the device is gone or did not answer in time.
constexpr std::uint16_t kHostNoConnect = 0x01;
constexpr std::uint16_t kHostBusBusy = 0x02;
constexpr std::uint16_t kHostTimeout = 0x03;
constexpr std::uint16_t kHostBadTarget = 0x04;
// Driver status of a command the kernel gave up on after its timeout.
constexpr std::uint16_t kDriverTimeout = 0x06;

class ScsiTransport {
 public:
  virtual ~ScsiTransport() = default;

  // A file descriptor, or a negative errno value.
  virtual int Open(const std::string& path, int flags) = 0;
  virtual void Close(int fd) = 0;

  // One command: `cdb` out, then the data phase over `data` in the given direction.
  virtual Reply Execute(int fd, std::span<const std::uint8_t> cdb, DataDirection direction,
                        std::span<std::uint8_t> data, unsigned timeoutMs) = 0;

  // The size of the medium as the kernel knows it (BLKGETSIZE64); 0 or a negative errno value.
  virtual int CapacityBytes(int fd, std::uint64_t& bytes) = 0;
  // The kernel's sequence number of the medium (BLKGETDISKSEQ): it grows with every disk change
  // the kernel itself notices (when the device is opened, or by polling). 0 or a negative errno
  // value (-ENOTTY before Linux 5.15).
  virtual int DiskSequence(int fd, std::uint64_t& sequence) = 0;
  // The mount table of this process (the text of /proc/self/mounts), empty when unreadable.
  virtual std::string MountTable() = 0;
  // The device number of a block device node; -ENOENT, -EACCES, ... or -ENOTBLK when the path
  // is not a block device.
  virtual int BlockDeviceNumber(const std::string& path, dev_t& device) = 0;
  // The name of the group owning the file (for the permission message); empty when unknown.
  virtual std::string GroupOwner(const std::string& path) = 0;

  // The simulated drive a simulated transport plays (its time is modelled); nullptr for the
  // kernel's.
  virtual SimulatedDrive* Simulation() const { return nullptr; }
};

// The pass-through to the kernel.
std::unique_ptr<ScsiTransport> MakeKernelScsiTransport();

}  // namespace sx::disk::scsi
