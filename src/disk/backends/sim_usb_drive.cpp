/*
 * Answers SCSI floppy commands from an in-memory simulated drive, so that the USB floppy backend
 * can run against it as it would against a device. Execute takes a command block, checks its
 * fields, turns it into a request on the owned SimulatedDrive and translates the resulting status
 * into sense data. Commands that reach the drive can use up a pending disk change, while INQUIRY,
 * REQUEST SENSE and the capacity list leave it pending. Open takes the change itself and counts it
 * in the sequence number that DiskSequence reports.
 */
#include "disk/backends/sim_usb_drive.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "disk/backends/scsi_commands.h"
#include "disk/backends/scsi_sense.h"
#include "disk/backends/usb_floppy.h"
#include "disk/bios.h"
#include "disk/boot_sector.h"
#include "disk/layout.h"

namespace sx::disk {
namespace {

// Only a token for the caller to hand back: no file is opened, and Execute and Close ignore the
// value.
constexpr int kDeviceFd = 3;
constexpr const char* kName = "simulated USB drive";

// Sense codes the answers use.
constexpr int kAscWriteError = 0x0C;
constexpr int kAscUnrecoveredReadError = 0x11;
constexpr int kAscIdAddressMarkNotFound = 0x12;
constexpr int kAscRecordNotFound = 0x14;
constexpr int kAscPositioningError = 0x15;
constexpr int kAscLbaOutOfRange = 0x21;
constexpr int kAscWriteProtected = 0x27;
constexpr std::size_t kSenseBytes = 18;

// FORMAT UNIT's defect list header byte 1: one track, the side in bit 0.
constexpr std::uint8_t kSingleTrack = 0x10;
constexpr std::uint8_t kSideBit = 0x01;

// CHECK CONDITION with fixed-format sense; `lba` >= 0 fills the INFORMATION field.
scsi::Reply Check(int key, int asc, long lba = -1) {
  scsi::Reply reply;
  reply.status = scsi::kCheckCondition;
  reply.sense.assign(kSenseBytes, 0);
  // 0x70 is current fixed-format sense; the added top bit marks the INFORMATION bytes as valid.
  // Block 0 is a real address, which is why "no block" is -1.
  reply.sense[0] = lba >= 0 ? 0xF0 : 0x70;
  reply.sense[2] = static_cast<std::uint8_t>(key);
  // Big-endian block number: 2880 (0x0B40) gives 00 00 0B 40 in bytes 3 to 6.
  for (int i = 0; i < 4 && lba >= 0; ++i)
    reply.sense[3 + i] = static_cast<std::uint8_t>(lba >> (24 - 8 * i));
  // The additional length counts the bytes after byte 7, here 18 - 8 = 10.
  reply.sense[7] = static_cast<std::uint8_t>(kSenseBytes - 8);
  reply.sense[12] = static_cast<std::uint8_t>(asc);
  return reply;
}

// The answer for a status of the simulated drive; `lba` is the block it failed at (medium
// errors), `writing` picks the write error's code.
scsi::Reply Answer(Status status, long lba, bool writing) {
  namespace key = scsi::sense_key;
  // The drive reports a missing disk as a timeout, so that status becomes "not ready". Only the
  // medium errors pass the block on; the other answers leave INFORMATION empty.
  switch (status) {
    case Status::kOk:
      return {};
    case Status::kTimeout:
      return Check(key::kNotReady, scsi::asc::kMediumNotPresent);
    case Status::kDiskChanged:
      return Check(key::kUnitAttention, scsi::asc::kMediumMayHaveChanged);
    case Status::kWriteProtected:
      return Check(key::kDataProtect, kAscWriteProtected);
    case Status::kCrcError:
      return Check(key::kMediumError, writing ? kAscWriteError : kAscUnrecoveredReadError, lba);
    case Status::kSectorNotFound:
      return Check(key::kMediumError, kAscRecordNotFound, lba);
    case Status::kAddressMarkNotFound:
      return Check(key::kMediumError, kAscIdAddressMarkNotFound, lba);
    case Status::kSeekFailed:
      return Check(key::kMediumError, kAscPositioningError, lba);
    case Status::kBadCommand:
      return Check(key::kIllegalRequest, scsi::asc::kInvalidFieldInCdb);
    default:
      return Check(key::kHardwareError, 0);
  }
}

}  // namespace

// Takes ownership of the drive, which must not be null: the methods use it unchecked.
SimulatedUsbDrive::SimulatedUsbDrive(std::unique_ptr<SimulatedDrive> drive)
    : drive_(std::move(drive)) {}

int SimulatedUsbDrive::Open(const std::string&, int flags) {
  // Taken before the protection test, so a change is counted even when the open then fails. Once
  // taken here, it no longer meets the next command as a unit attention.
  if (drive_->TakeChange()) ++sequence_;
  // The access mode is a masked field, not a single flag, hence O_ACCMODE. An empty drive opens
  // for writing too, and the lack of a disk shows up in later commands.
  if ((flags & O_ACCMODE) != O_RDONLY && drive_->DiskPresent() && drive_->WriteProtected())
    return -EROFS;
  return kDeviceFd;
}

void SimulatedUsbDrive::Close(int) {}

scsi::Reply SimulatedUsbDrive::Execute(int, std::span<const std::uint8_t> cdb, scsi::DataDirection,
                                       std::span<std::uint8_t> data, unsigned) {
  if (cdb.empty()) return Check(scsi::sense_key::kIllegalRequest, scsi::asc::kInvalidCommand);
  switch (cdb[0]) {
    case scsi::opcode::kInquiry: {
      std::fill(data.begin(), data.end(), std::uint8_t{0});
      constexpr std::string_view kIdentity = "SECTORIXSIMULATED USB FDD       ";
      if (data.size() >= 2) data[1] = 0x80;  // direct access, removable
      for (std::size_t i = 0; i < kIdentity.size() && 8 + i < data.size(); ++i)
        data[8 + i] = static_cast<std::uint8_t>(kIdentity[i]);
      return {};
    }
    case scsi::opcode::kRequestSense: {
      // Every failure comes with its sense: nothing is held.
      std::fill(data.begin(), data.end(), std::uint8_t{0});
      if (!data.empty()) data[0] = 0x70;
      if (data.size() > 7) data[7] = static_cast<std::uint8_t>(kSenseBytes - 8);
      return {};
    }
    case scsi::opcode::kTestUnitReady:
      return Answer(drive_->Probe(), -1, false);
    case scsi::opcode::kModeSense10: {
      // The probe comes first so that a missing disk or a pending change is reported instead of a
      // protection state. Bit 7 of header byte 3 is the write-protect flag.
      const Status status = drive_->Probe();
      if (status != Status::kOk) return Answer(status, -1, false);
      std::fill(data.begin(), data.end(), std::uint8_t{0});
      if (data.size() >= scsi::kModeHeaderBytes) data[3] = drive_->WriteProtected() ? 0x80 : 0x00;
      return {};
    }
    case scsi::opcode::kReadFormatCapacities:
      return FormatCapacities(data);
    case scsi::opcode::kRead10:
    case scsi::opcode::kWrite10:
    case scsi::opcode::kVerify10:
      return Transfer(cdb, data);
    case scsi::opcode::kFormatUnit:
      return Format(cdb, data);
    case scsi::opcode::kSeek10: {
      if (cdb.size() < 10)
        return Check(scsi::sense_key::kIllegalRequest, scsi::asc::kInvalidCommand);
      const std::uint64_t lba = scsi::GetBig(cdb.subspan(2, 4));
      const Geometry& geometry = drive_->DiskGeometry();
      // Compared in 64 bits before the cast to int, so a large address cannot turn negative and
      // pass.
      if (lba >= static_cast<std::uint64_t>(geometry.Sectors()))
        return Check(scsi::sense_key::kIllegalRequest, kAscLbaOutOfRange);
      return Answer(drive_->SeekTo(geometry.PositionOfSector(static_cast<int>(lba) + 1).track), -1,
                    false);
    }
    default:
      return Check(scsi::sense_key::kIllegalRequest, scsi::asc::kInvalidCommand);
  }
}

scsi::Reply SimulatedUsbDrive::Transfer(std::span<const std::uint8_t> cdb,
                                        std::span<std::uint8_t> data) {
  if (cdb.size() < 10) return Check(scsi::sense_key::kIllegalRequest, scsi::asc::kInvalidCommand);
  const auto lba = static_cast<std::uint32_t>(scsi::GetBig(cdb.subspan(2, 4)));
  const auto blocks = static_cast<int>(scsi::GetBig(cdb.subspan(7, 2)));
  // A zero count succeeds without a request, so a pending change stays pending.
  if (blocks == 0) return {};
  // The sum is 64-bit because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits. On a 2880-sector disk,
  // block 2879 with count 1 passes and with count 2 (2881) is refused.
  if (std::uint64_t{lba} + static_cast<std::uint64_t>(blocks) >
      static_cast<std::uint64_t>(drive_->DiskGeometry().Sectors()))
    return Check(scsi::sense_key::kIllegalRequest, kAscLbaOutOfRange);
  const int function = cdb[0] == scsi::opcode::kRead10    ? bios::kRead
                       : cdb[0] == scsi::opcode::kWrite10 ? bios::kWrite
                                                          : bios::kVerify;
  const bool movesData = function != bios::kVerify;
  const std::size_t bytes = static_cast<std::size_t>(blocks) * drive_->DiskGeometry().sectorBytes;
  if (movesData && data.size() < bytes)
    return Check(scsi::sense_key::kIllegalRequest, scsi::asc::kInvalidFieldInCdb);
  BiosRequest request;
  request.function = function;
  request.count = blocks;
  // Blocks count from 0 and the drive's sectors from 1, hence the + 1.
  const DiskPosition at = drive_->DiskGeometry().PositionOfSector(static_cast<int>(lba) + 1);
  request.track = at.track;
  request.head = at.head;
  request.sector = at.sector;
  const Status status = drive_->Request(request, data);
  if (status == Status::kOk) return {};
  // The sectors moved before the stop locate the failing block. With 8 blocks from 100 and 3
  // moved, the sense names block 103 and the residual is 5 x 512 = 2560 bytes.
  const int moved = drive_->LastTransferred();
  scsi::Reply reply = Answer(status, static_cast<long>(lba) + moved, function == bios::kWrite);
  if (movesData) reply.residual = (blocks - moved) * drive_->DiskGeometry().sectorBytes;
  return reply;
}

scsi::Reply SimulatedUsbDrive::Format(std::span<const std::uint8_t> cdb,
                                      std::span<const std::uint8_t> parameters) {
  // Only single-track formatting is accepted; a parameter list without that bit is refused before
  // the drive is touched.
  if (cdb.size() < 3 || parameters.size() < 2 || !(parameters[1] & kSingleTrack))
    return Check(scsi::sense_key::kIllegalRequest, scsi::asc::kInvalidFieldInParameters);
  const int track = cdb[2];
  const int head = parameters[1] & kSideBit;
  const Geometry& geometry = drive_->DiskGeometry();
  std::vector<std::uint8_t> fields(std::size_t(AddressFieldBytes(geometry)));
  WriteAddressFields(fields, geometry, track, head);
  // The side's first block stands for the whole side if the format fails with a medium error.
  const long first = static_cast<long>(drive_->DiskGeometry().BlockIndexAt(track, head, 1));
  return Answer(drive_->FormatSide(0, track, head, fields), first, true);
}

// The current capacity of the disk in the drive (formatted: it holds its geometry's blocks),
// or the high-density medium's for an empty drive, without touching the simulated disk.
scsi::Reply SimulatedUsbDrive::FormatCapacities(std::span<std::uint8_t> data) {
  constexpr std::size_t kListBytes = 12;
  constexpr std::uint8_t kFormatted = 0x02, kNoMedium = 0x03;
  std::fill(data.begin(), data.end(), std::uint8_t{0});
  if (data.size() < kListBytes)
    return Check(scsi::sense_key::kIllegalRequest, scsi::asc::kInvalidFieldInCdb);
  const bool present = drive_->DiskPresent();
  const Geometry& geometry = present ? drive_->DiskGeometry() : Backend::kTakenGeometry;
  // Length of the one descriptor that follows the 4-byte header, together the 12 bytes of
  // kListBytes.
  data[3] = 8;
  const auto blocks = static_cast<std::uint32_t>(geometry.Sectors());
  for (int i = 0; i < 4; ++i)
    data[4 + i] = static_cast<std::uint8_t>(blocks >> (24 - 8 * i));
  data[8] = present ? kFormatted : kNoMedium;
  const auto bytes = static_cast<std::uint32_t>(geometry.sectorBytes);
  // The block length has only three bytes, as byte 8 holds the descriptor type: 512 becomes 00 02
  // 00.
  for (int i = 0; i < 3; ++i)
    data[9 + i] = static_cast<std::uint8_t>(bytes >> (16 - 8 * i));
  scsi::Reply reply;
  // Reports the unused tail of the buffer: 252 bytes offered leave 240.
  reply.residual = static_cast<int>(data.size() - kListBytes);
  return reply;
}

// An empty drive is a success with size 0, not an error.
int SimulatedUsbDrive::CapacityBytes(int, std::uint64_t& bytes) {
  bytes = drive_->DiskPresent() ? static_cast<std::uint64_t>(drive_->DiskGeometry().Bytes()) : 0;
  return 0;
}

int SimulatedUsbDrive::DiskSequence(int, std::uint64_t& sequence) {
  // Open advances this number, so a disk changed while the device is open shows here only after
  // the next Open.
  sequence = sequence_;
  return 0;
}

// No block device stands behind the simulation, so the call fails and leaves the output argument
// untouched.
int SimulatedUsbDrive::BlockDeviceNumber(const std::string&, dev_t&) {
  return -ENOTBLK;
}

std::string SimulatedUsbDrive::GroupOwner(const std::string&) {
  return {};
}

// Ownership nests: the floppy backend receives the simulated device, which holds the drive. A
// caller that keeps a raw pointer to the drive must not use it after the backend is gone.
std::unique_ptr<Backend> MakeSimulatedUsbFloppy(std::unique_ptr<SimulatedDrive> drive) {
  return std::make_unique<UsbFloppy>(kName, std::make_unique<SimulatedUsbDrive>(std::move(drive)));
}

}  // namespace sx::disk
