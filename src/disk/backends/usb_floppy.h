#pragma once
// UsbFloppy: a USB floppy drive (a removable SCSI disk of 2880 or 1440 x 512 bytes, /dev/sdX)
// driven with SCSI commands through SG_IO on its block device, answering BIOS disk-service
// requests with BIOS status bytes.
//
// The disk's format comes from READ FORMAT CAPACITIES when the device opens: the current
// capacity of a formatted disk (1440 blocks: 720 KB, 2880: 1.44 MB; any other, such as a DMF
// or 2.88 MB disk, these drives cannot read, and the open is refused saying so), the most an
// unformatted one takes (its density, which a format lays down); a drive without the command
// gives the size the kernel read (READ CAPACITY); the 1.44 MB disk without a disk.
//
// SG_IO bypasses the page cache and the kernel does not retry pass-through commands, so every
// request is one attempt on the medium: READ(10), WRITE(10) and VERIFY(10) of the whole
// transfer (LBA = SectorNumber - 1), FORMAT UNIT of one track side, and TEST UNIT READY for the
// reset. The device is opened O_RDWR|O_EXCL|O_NONBLOCK (a mounted drive or a second instance is
// refused, a missing disk is a status of the request, not a failed open); the kernel refuses a
// read-write open of a write-protected disk, which is then held read-only and its writes and
// formats answer 0x03 (each one tries the read-write open again, which lets the kernel look at
// the drive first; it learns a new disk's protection only from a change it sees itself, so
// after a change that a read of ours took, a writable disk may stay refused).
//
// A unit attention of another medium (or none) answers 6 once; the command it stopped is not
// carried out. The kernel takes the attention itself when it looks at the drive (every open of
// the block device, and its media polling): a change it noticed shows as a new disk sequence
// number, which the next transfer answers with 6 the same way, so a disk swapped between two
// operations is a change too. One the drive repeats right after is not a new change: the command is
// sent again. A unit attention seen by a reset or a state query is kept and answered by the next
// transfer. The reset is TEST UNIT READY: it proves the drive answers (0) without touching the
// disk; only a drive that does not answer makes it fail.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/backends/backend.h"
#include "disk/backends/scsi_sense.h"
#include "disk/backends/scsi_transport.h"
#include "disk/drive_setup.h"

namespace sx::disk {

class UsbFloppy final : public Backend {
 public:
  UsbFloppy(std::string path, std::unique_ptr<scsi::ScsiTransport> transport);
  ~UsbFloppy() override;
  UsbFloppy(const UsbFloppy&) = delete;
  UsbFloppy& operator=(const UsbFloppy&) = delete;

  // The start-up check, without touching the disk: the device exists, we may open it for
  // reading and writing, it is not mounted or in use. Empty when usable, otherwise a message
  // that says what to do.
  std::string CheckUsable();

  DevicePath Path() const override { return DevicePath::Bios; }
  std::string Name() const override { return path_; }
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  std::string LastError() const override { return lastError_; }

  Status Request(const BiosRequest& request, std::span<std::uint8_t> buffer) override;
  // A failed READ(10) whose sense data names the failing block (INFORMATION with its VALID bit)
  // inside the transfer: the blocks before it, when the transport's residual count says they
  // arrived. Without that the drive cannot tell.
  ReadStop LastReadStop() const override { return lastReadStop_; }
  // FORMAT UNIT of the side; the drive numbers its sectors 1..9 or 1..18 itself, which is what the
  // address fields always ask. A drive that refuses it cannot format tracks from then on.
  Status FormatSide(int drive, int track, int head,
                    std::span<const std::uint8_t> addressFields) override;
  bool CanFormatTracks() const override { return canFormat_; }
  // The 720 KB and 1.44 MB formats, now and at every later open.
  bool UseGeometry(const Geometry& geometry) override;

  bool DiskChangeLine() override;
  bool WriteProtected() override;
  bool ModelsTime() const override { return transport_->Simulation() != nullptr; }
  SimulatedDrive* Simulation() override { return transport_->Simulation(); }

  // Whether the disk is held read-only because the kernel refused a read-write open.
  bool HeldReadOnly() const { return readOnly_; }

 private:
  // One command carried out, with the status byte its outcome maps to.
  struct Outcome {
    Status status = Status::kOk;
    scsi::Sense sense;  // valid after CHECK CONDITION
    int residual = 0;
  };

  std::string OpenFailureMessage(int error);
  std::string MountPoint();
  int OpenFd(bool& readOnly);  // fd or negative errno
  // The disk's format from its capacities; the refusal of a disk these drives cannot read.
  std::string FindFormat();
  std::string FormatFromCapacity();
  std::string UnreadableDiskMessage(std::uint64_t blocks, std::uint64_t blockBytes) const;
  Outcome Send(std::span<const std::uint8_t> cdb, scsi::DataDirection direction,
               std::span<std::uint8_t> data, unsigned timeoutMs);
  // Send, with the unit attention rules: 6 once per change, repeats sent again.
  Outcome Command(std::span<const std::uint8_t> cdb, scsi::DataDirection direction,
                  std::span<std::uint8_t> data, unsigned timeoutMs);
  // A command outside the transfers (reset, queries): a change it meets is kept for the next
  // transfer.
  Outcome Query(std::span<const std::uint8_t> cdb, scsi::DataDirection direction,
                std::span<std::uint8_t> data);
  // The request answers 6 for a change.
  void AnswerChange();
  // Notes a change the kernel saw since the sequence number was last read.
  void FollowDiskSequence();
  // Before a write or format: 0 when the device is held read-write, else the status.
  Status EnsureWritable();
  Status Transfer(const BiosRequest& request, std::span<std::uint8_t> buffer);
  // Function 0Ch: SEEK(10) to another track and back; a change met there is kept for the next
  // transfer, as a query's is.
  Status SeekAwayAndBack(const BiosRequest& request);
  Status ReadWrite(int function, std::uint32_t lba, int count, std::span<std::uint8_t> buffer);

  std::string path_;
  std::unique_ptr<scsi::ScsiTransport> transport_;
  int fd_ = -1;
  bool readOnly_ = false;
  std::string lastError_;
  bool canFormat_ = true;
  bool useFua_ = true;              // cleared when the drive refuses force unit access
  bool changePending_ = false;      // a change seen outside a transfer, not answered yet
  bool changeAnswered_ = false;     // the last request answered 6; a repeated attention is no news
  std::vector<std::uint8_t> data_;  // the transfer buffer of one request
  ReadStop lastReadStop_ = ReadStop::NotKnown();
  bool sequenceKnown_ = false;
  std::uint64_t diskSequence_ = 0;  // the kernel's medium sequence number last seen
  std::optional<Geometry> chosen_;  // UseGeometry's, which every open takes then
};

// True when `path` is a USB floppy drive: a block device that answers INQUIRY as a removable
// direct-access device and holds a 720 KB or 1.44 MB disk (1440 or 2880 x 512 bytes). When the
// device cannot be asked (no permission), the kernel's own view in sysfs decides: a removable USB
// disk of that size or without a disk.
bool IsUsbFloppyDrive(scsi::ScsiTransport& transport, const std::string& path);

// The backend for a USB floppy drive over SG_IO, checked at start-up: exit code 2 and the
// message when it cannot be used.
SetupResult MakeUsbFloppy(const std::string& path);

}  // namespace sx::disk
