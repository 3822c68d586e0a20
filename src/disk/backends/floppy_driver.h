#pragma once
// The calls LinuxFloppy makes to the Linux floppy driver, and the two facts of the system
// around it that start-up checks need (the mount table, a device node's number and group).
// A thin interface so the unit tests can play the driver's answers; the real one is a
// one-to-one pass-through to the kernel.
//
// Every call returns 0 (a file descriptor for Open, a byte count for PRead and PWrite) on
// success and a negative errno value on failure.
#include <linux/fd.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace sx::disk {

class FloppyDriver {
 public:
  virtual ~FloppyDriver() = default;

  virtual int Open(const std::string& path, int flags) = 0;
  virtual void Close(int fd) = 0;

  virtual int GetDriveParams(int fd, floppy_drive_params& params) = 0;    // FDGETDRVPRM
  virtual int GetDriveType(int fd, std::string& name) = 0;                // FDGETDRVTYP
  virtual int SetGeometry(int fd, const floppy_struct& geometry) = 0;     // FDSETPRM
  virtual int GetMaxErrors(int fd, floppy_max_errors& limits) = 0;        // FDGETMAXERRS
  virtual int SetMaxErrors(int fd, const floppy_max_errors& limits) = 0;  // FDSETMAXERRS
  virtual int Flush(int fd) = 0;                                          // FDFLUSH
  virtual int Reset(int fd) = 0;                                          // FDRESET
  virtual int PollDriveState(int fd, floppy_drive_struct& state) = 0;     // FDPOLLDRVSTAT
  virtual int FormatBegin(int fd) = 0;                                    // FDFMTBEG
  virtual int FormatTrack(int fd, const format_descr& side) = 0;          // FDFMTTRK
  virtual int FormatEnd(int fd) = 0;                                      // FDFMTEND
  // FDRAWCMD: one controller command; the driver writes the reply, the remaining DMA length
  // and the outcome flags back into `command` (also when it fails).
  virtual int RawCommand(int fd, floppy_raw_cmd& command) = 0;

  virtual long long PRead(int fd, void* data, std::size_t bytes, off_t offset) = 0;
  virtual long long PWrite(int fd, const void* data, std::size_t bytes, off_t offset) = 0;

  // The mount table of this process (the text of /proc/self/mounts), empty when unreadable.
  virtual std::string MountTable() = 0;
  // The device number of a block device node; -ENOENT, -EACCES, ... or -ENOTBLK when the path
  // is not a block device.
  virtual int BlockDeviceNumber(const std::string& path, dev_t& device) = 0;
  // The name of the group owning the file (for the permission message); empty when unknown.
  virtual std::string GroupOwner(const std::string& path) = 0;
};

// The pass-through to the kernel.
std::unique_ptr<FloppyDriver> MakeKernelFloppyDriver();

}  // namespace sx::disk
