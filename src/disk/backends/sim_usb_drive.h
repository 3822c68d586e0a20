#pragma once
// SimulatedUsbDrive: the kernel's side of a USB floppy drive, played over a SimulatedDrive, so
// that UsbFloppy (its SCSI commands, sense table and change rules) can run on the simulated disk
// with its fault plan and time model (--sim-usb).
//
// The commands act on the simulated drive as a UFI drive acts on its disk: READ/WRITE/VERIFY(10)
// are one request of the simulated drive over the blocks (LBA = sector number - 1, runs may cross
// sides), FORMAT UNIT of one track side lays down sectors 1..18, TEST UNIT READY and MODE SENSE
// are requests that touch no disk. A failing request answers CHECK CONDITION with the sense the
// sense table turns back into the simulated drive's status (medium errors carry the failing LBA
// and the residual of the blocks that did not move); a status without a sense of its own is a
// hardware error. As the kernel does, opening the device takes a pending disk change (the disk
// sequence number grows) and a read-write open of a write-protected disk is refused.
#include <cstdint>
#include <memory>

#include "disk/backends/scsi_transport.h"
#include "disk/backends/sim_drive.h"

namespace sx::disk {

class SimulatedUsbDrive final : public scsi::ScsiTransport {
 public:
  explicit SimulatedUsbDrive(std::unique_ptr<SimulatedDrive> drive);

  int Open(const std::string& path, int flags) override;
  void Close(int fd) override;
  scsi::Reply Execute(int fd, std::span<const std::uint8_t> cdb, scsi::DataDirection direction,
                      std::span<std::uint8_t> data, unsigned timeoutMs) override;
  int CapacityBytes(int fd, std::uint64_t& bytes) override;
  int DiskSequence(int fd, std::uint64_t& sequence) override;
  std::string MountTable() override { return {}; }
  int BlockDeviceNumber(const std::string& path, dev_t& device) override;
  std::string GroupOwner(const std::string& path) override;
  SimulatedDrive* Simulation() const override { return drive_.get(); }

 private:
  scsi::Reply Transfer(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data);
  scsi::Reply Format(std::span<const std::uint8_t> cdb, std::span<const std::uint8_t> parameters);
  scsi::Reply FormatCapacities(std::span<std::uint8_t> data);

  std::unique_ptr<SimulatedDrive> drive_;
  std::uint64_t sequence_ = 1;
};

// A UsbFloppy backend over the simulated drive.
std::unique_ptr<Backend> MakeSimulatedUsbFloppy(std::unique_ptr<SimulatedDrive> drive);

}  // namespace sx::disk
