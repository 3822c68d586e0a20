#include "disk/backends/usb_floppy.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "disk/backends/device_node.h"
#include "disk/backends/scsi_commands.h"
#include "disk/bios.h"
#include "disk/disk_format.h"
#include "disk/layout.h"

namespace sx::disk {
namespace {

using scsi::DataDirection;

// Exclusive (a mounted drive or a second instance is refused) and without waiting for a disk.
constexpr int kOpenFlags = O_RDWR | O_EXCL | O_NONBLOCK;
constexpr int kReadOnlyFlags = O_RDONLY | O_EXCL | O_NONBLOCK;
// Detection and state queries need neither write access nor exclusive use.
constexpr int kQueryFlags = O_RDONLY | O_NONBLOCK;

// A floppy drive retries a bad sector for a few seconds; a format of a side takes about one.
constexpr unsigned kTransferTimeoutMs = 30000;
constexpr unsigned kFormatTimeoutMs = 60000;
constexpr unsigned kQueryTimeoutMs = 10000;
// How often a unit attention right after an answered change is sent again before it counts.
constexpr int kRepeatedAttentions = 3;
constexpr std::uint8_t kSenseAllocation = 32;
constexpr std::uint16_t kModeSenseAllocation = 192;

std::uint32_t LbaOf(const Geometry& geometry, const BiosRequest& request) {
  return static_cast<std::uint32_t>(
      geometry.BlockIndexAt(request.track, request.head, request.sector));
}

// The formats a USB floppy drive reads: it spins at 300 rpm at 250 or 500 kbit/s and lays
// 9 or 18 sectors of 512 bytes a side; 1.68 MB DMF and 2.88 MB disks it cannot read.
constexpr DiskFormat kUsbFormats[] = {DiskFormat::k720, DiskFormat::k1440};

std::optional<DiskFormat> UsbFormatOf(std::uint64_t blocks, std::uint64_t blockBytes) {
  for (const DiskFormat format : kUsbFormats) {
    const Geometry& g = FactsOf(format).geometry;
    if (blocks == static_cast<std::uint64_t>(g.Sectors()) &&
        blockBytes == static_cast<std::uint64_t>(g.sectorBytes))
      return format;
  }
  return std::nullopt;
}

bool IsUsbFloppyBytes(std::uint64_t bytes) {
  for (const DiskFormat format : kUsbFormats) {
    if (bytes == static_cast<std::uint64_t>(FactsOf(format).geometry.Bytes())) return true;
  }
  return false;
}

std::string ReadSysfsLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The sysfs directory of a block device, empty when unknown.
std::string SysfsDirectory(dev_t device) {
  const std::string node =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  char resolved[PATH_MAX];
  if (!realpath(node.c_str(), resolved)) return {};
  return resolved;
}

bool OnUsbBus(const std::string& sysfs) {
  return sysfs.find("/usb") != std::string::npos;
}

}  // namespace

UsbFloppy::UsbFloppy(std::string path, std::unique_ptr<scsi::ScsiTransport> transport)
    : path_(std::move(path)), transport_(std::move(transport)) {}

UsbFloppy::~UsbFloppy() {
  Close();
}

std::string UsbFloppy::MountPoint() {
  return device_node::FindMountPoint(path_, transport_->MountTable(),
                                     [this](const std::string& node, dev_t& device) {
                                       return transport_->BlockDeviceNumber(node, device);
                                     });
}

std::string UsbFloppy::OpenFailureMessage(int error) {
  switch (error) {
    case ENOENT:
      return "Cannot open " + path_ +
             ": no such device.\nCheck the drive name; the drive may have been unplugged.";
    case ENXIO:
    case ENODEV:
      return "Cannot open " + path_ +
             ": no drive answers there.\nCheck that the USB floppy drive is plugged in.";
    case EACCES:
    case EPERM:
      return device_node::PermissionMessage(path_, transport_->GroupOwner(path_), "\"disk\"");
    case EBUSY:
      return device_node::BusyMessage(path_, MountPoint());
    default:
      return "Cannot open " + path_ + ": " + std::strerror(error) + ".";
  }
}

std::string UsbFloppy::CheckUsable() {
  dev_t device{};
  const int node = transport_->BlockDeviceNumber(path_, device);
  if (node == -ENOTBLK)
    return path_ + " is not a USB floppy drive.\nName a drive such as /dev/sdb.";
  if (node < 0) return OpenFailureMessage(-node);
  if (const std::string where = MountPoint(); !where.empty())
    return device_node::MountedMessage(path_, where);
  bool readOnly = false;
  const int fd = OpenFd(readOnly);
  if (fd < 0) return OpenFailureMessage(-fd);
  transport_->Close(fd);
  return {};
}

int UsbFloppy::OpenFd(bool& readOnly) {
  int fd = transport_->Open(path_, kOpenFlags);
  readOnly = false;
  // The kernel refuses to open a write-protected disk for writing.
  if (fd == -EROFS) {
    fd = transport_->Open(path_, kReadOnlyFlags);
    readOnly = fd >= 0;
  }
  return fd;
}

bool UsbFloppy::Open() {
  Close();
  lastError_.clear();
  const int fd = OpenFd(readOnly_);
  if (fd < 0) {
    lastError_ = OpenFailureMessage(-fd);
    return false;
  }
  fd_ = fd;
  changeAnswered_ = false;
  FollowDiskSequence();  // the open made the kernel look at the drive
  if (std::string refusal = FindFormat(); !refusal.empty()) {
    lastError_ = std::move(refusal);
    Close();
    return false;
  }
  return true;
}

std::string UsbFloppy::FindFormat() {
  geometry_ = chosen_.value_or(kTakenGeometry);
  geometrySource_ = GeometrySource::kTaken;
  if (chosen_) return {};
  std::array<std::uint8_t, scsi::kFormatCapacitiesBytes> list{};
  const Outcome outcome = Query(scsi::ReadFormatCapacities(static_cast<std::uint16_t>(list.size())),
                                DataDirection::FromDevice, list);
  const std::size_t received =
      list.size() - std::min(list.size(), static_cast<std::size_t>(std::max(0, outcome.residual)));
  const std::optional<scsi::CurrentCapacity> current =
      outcome.status == Status::kOk
          ? scsi::ParseCurrentCapacity(std::span<const std::uint8_t>(list).first(received))
          : std::nullopt;
  if (!current) return FormatFromCapacity();
  if (current->medium == scsi::CurrentCapacity::Medium::kNone) return {};
  const std::optional<DiskFormat> format = UsbFormatOf(current->blocks, current->blockBytes);
  if (current->medium == scsi::CurrentCapacity::Medium::kUnformatted) {
    // A blank medium: the blocks it can take say its density.
    if (format) {
      geometry_ = FactsOf(*format).geometry;
      geometrySource_ = GeometrySource::kMedium;
    }
    return {};
  }
  if (!format) return UnreadableDiskMessage(current->blocks, current->blockBytes);
  geometry_ = FactsOf(*format).geometry;
  geometrySource_ = GeometrySource::kFound;
  return {};
}

// A drive (or an emulated one) without READ FORMAT CAPACITIES: the size the kernel read with
// READ CAPACITY, none without a disk.
std::string UsbFloppy::FormatFromCapacity() {
  std::uint64_t bytes = 0;
  if (transport_->CapacityBytes(fd_, bytes) < 0 || bytes == 0) return {};
  constexpr std::uint64_t kBlockBytes = 512;
  const std::optional<DiskFormat> format = UsbFormatOf(bytes / kBlockBytes, kBlockBytes);
  if (!format || bytes % kBlockBytes != 0)
    return UnreadableDiskMessage(bytes / kBlockBytes, kBlockBytes);
  geometry_ = FactsOf(*format).geometry;
  geometrySource_ = GeometrySource::kFound;
  return {};
}

std::string UsbFloppy::UnreadableDiskMessage(std::uint64_t blocks, std::uint64_t blockBytes) const {
  const std::optional<DiskFormat> format =
      FormatOfImageBytes(static_cast<std::int64_t>(blockBytes == 512 ? blocks * blockBytes : 0));
  const std::string what = std::to_string(blocks) + " blocks of " + std::to_string(blockBytes) +
                           " bytes" +
                           (format ? std::string(", a ") + FactsOf(*format).name + " disk" : "");
  return "The disk in " + path_ + " holds " + what +
         ": a USB floppy drive reads only 720 KB and 1.44 MB disks.\nRead it in a drive on the "
         "PC's floppy controller (/dev/fd0).";
}

bool UsbFloppy::UseGeometry(const Geometry& geometry) {
  const std::optional<DiskFormat> format = FormatOfGeometry(geometry);
  if (!format ||
      std::find(std::begin(kUsbFormats), std::end(kUsbFormats), *format) == std::end(kUsbFormats))
    return false;
  geometry_ = geometry;
  chosen_ = geometry;
  return true;
}

void UsbFloppy::Close() {
  if (fd_ >= 0) {
    FollowDiskSequence();
    transport_->Close(fd_);
  }
  fd_ = -1;
}

void UsbFloppy::FollowDiskSequence() {
  std::uint64_t sequence = 0;
  if (transport_->DiskSequence(fd_, sequence) < 0) return;
  if (sequenceKnown_ && sequence != diskSequence_ && !changeAnswered_) changePending_ = true;
  sequenceKnown_ = true;
  diskSequence_ = sequence;
}

UsbFloppy::Outcome UsbFloppy::Send(std::span<const std::uint8_t> cdb, DataDirection direction,
                                   std::span<std::uint8_t> data, unsigned timeoutMs) {
  const scsi::Reply reply = transport_->Execute(fd_, cdb, direction, data, timeoutMs);
  Outcome outcome;
  outcome.residual = reply.residual;
  if (const Status failed = scsi::StatusFromTransport(reply); failed != Status::kOk) {
    outcome.status = failed;
    return outcome;
  }
  if (reply.status == scsi::kGood) return outcome;
  if (reply.status != scsi::kCheckCondition) {
    outcome.status = Status::kControllerFailure;  // busy, reservation conflict, ...
    return outcome;
  }
  outcome.sense = scsi::ParseSense(reply.sense);
  if (!outcome.sense.valid) {
    // The kernel fetched no sense: ask for it (the drive keeps it until the next command).
    std::uint8_t senseData[kSenseAllocation] = {};
    const auto request = scsi::RequestSense(kSenseAllocation);
    const scsi::Reply asked =
        transport_->Execute(fd_, request, DataDirection::FromDevice, senseData, kQueryTimeoutMs);
    if (scsi::StatusFromTransport(asked) == Status::kOk && asked.status == scsi::kGood) {
      outcome.sense = scsi::ParseSense(senseData);
    }
  }
  outcome.status = scsi::StatusFromSense(outcome.sense);
  return outcome;
}

UsbFloppy::Outcome UsbFloppy::Command(std::span<const std::uint8_t> cdb, DataDirection direction,
                                      std::span<std::uint8_t> data, unsigned timeoutMs) {
  Outcome outcome;
  for (int attempt = 0;; ++attempt) {
    outcome = Send(cdb, direction, data, timeoutMs);
    if (!scsi::IsMediumChange(outcome.sense)) break;
    if (!changeAnswered_ || attempt >= kRepeatedAttentions) {
      AnswerChange();
      return outcome;
    }
  }
  changeAnswered_ = false;
  return outcome;
}

UsbFloppy::Outcome UsbFloppy::Query(std::span<const std::uint8_t> cdb, DataDirection direction,
                                    std::span<std::uint8_t> data) {
  Outcome outcome = Send(cdb, direction, data, kQueryTimeoutMs);
  if (scsi::IsMediumChange(outcome.sense)) {
    if (!changeAnswered_) changePending_ = true;
    outcome = Send(cdb, direction, data, kQueryTimeoutMs);  // the attention is cleared now
  }
  return outcome;
}

Status UsbFloppy::Request(const BiosRequest& request, std::span<std::uint8_t> buffer) {
  lastReadStop_ = ReadStop::NotKnown();
  if (fd_ < 0) return DeadCallStatus(request.function);
  switch (request.function) {
    case bios::kReset: {
      const Outcome ready = Query(scsi::TestUnitReady(), DataDirection::None, {});
      // The drive answered (whatever it says of the disk), or it is gone.
      return ready.sense.valid ? Status::kOk : ready.status;
    }
    case bios::kSeek:
      return SeekAwayAndBack(request);
    case bios::kRead:
    case bios::kWrite:
    case bios::kVerify:
      return Transfer(request, buffer);
    default:
      return Status::kBadCommand;
  }
}

Status UsbFloppy::SeekAwayAndBack(const BiosRequest& request) {
  if (request.track < 0 || request.track >= geometry_.tracks || request.head < 0 ||
      request.head >= geometry_.heads || request.sector < 1 ||
      request.sector > geometry_.sectorsPerSide)
    return Status::kBadCommand;
  // SEEK(10) to track 0 (track 1 from track 0), then back to the request's block.
  const int away = request.track == 0 ? 1 : 0;
  for (const std::int64_t block :
       {geometry_.BlockIndexAt(away, request.head, 1),
        geometry_.BlockIndexAt(request.track, request.head, request.sector)}) {
    const Outcome moved =
        Query(scsi::Seek10(static_cast<std::uint32_t>(block)), DataDirection::None, {});
    if (moved.status != Status::kOk) return moved.status;
  }
  return Status::kOk;
}

void UsbFloppy::AnswerChange() {
  changeAnswered_ = true;
}

Status UsbFloppy::EnsureWritable() {
  if (!readOnly_) return Status::kOk;
  // Another disk may have gone in, and it may be writable: the kernel says so only to a new
  // open (which needs the exclusive hold given up first), and only when it saw the change
  // itself, so it looks at the drive before we do.
  transport_->Close(fd_);
  fd_ = OpenFd(readOnly_);
  if (fd_ < 0) {
    lastError_ = OpenFailureMessage(-fd_);
    return Status::kTimeout;
  }
  FollowDiskSequence();
  if (changePending_) {
    changePending_ = false;
    AnswerChange();
    return Status::kDiskChanged;
  }
  if (!readOnly_) return Status::kOk;
  // A missing disk, or a change the kernel did not see, comes before the protection.
  const Outcome ready = Command(scsi::TestUnitReady(), DataDirection::None, {}, kQueryTimeoutMs);
  return ready.status != Status::kOk ? ready.status : Status::kWriteProtected;
}

Status UsbFloppy::Transfer(const BiosRequest& request, std::span<std::uint8_t> buffer) {
  const int function = request.function;
  if (request.count < 1 || request.sector < 1 || request.sector > geometry_.sectorsPerSide ||
      request.head < 0 || request.head >= geometry_.heads || request.track < 0) {
    return Status::kBadCommand;
  }
  const std::uint32_t lba = LbaOf(geometry_, request);
  if (std::int64_t{lba} + request.count > geometry_.Sectors()) return Status::kSectorNotFound;
  const std::size_t bytes = static_cast<std::size_t>(request.count) * geometry_.sectorBytes;
  if (function != bios::kVerify && buffer.size() < bytes) return Status::kBadCommand;
  FollowDiskSequence();
  if (changePending_) {
    changePending_ = false;
    AnswerChange();
    return Status::kDiskChanged;
  }
  if (function == bios::kWrite) {
    if (const Status writable = EnsureWritable(); writable != Status::kOk) return writable;
  }
  return ReadWrite(function, lba, request.count, buffer);
}

Status UsbFloppy::ReadWrite(int function, std::uint32_t lba, int count,
                            std::span<std::uint8_t> buffer) {
  const auto blocks = static_cast<std::uint16_t>(count);
  const std::size_t bytes = static_cast<std::size_t>(count) * geometry_.sectorBytes;
  if (function == bios::kVerify) {
    return Command(scsi::Verify10(lba, blocks), DataDirection::None, {}, kTransferTimeoutMs).status;
  }
  const bool writing = function == bios::kWrite;
  data_.assign(bytes, 0);
  if (writing) std::copy_n(buffer.begin(), bytes, data_.begin());
  for (;;) {
    const auto cdb =
        writing ? scsi::Write10(lba, blocks, useFua_) : scsi::Read10(lba, blocks, useFua_);
    const Outcome outcome =
        Command(cdb, writing ? DataDirection::ToDevice : DataDirection::FromDevice, data_,
                kTransferTimeoutMs);
    // A drive without force unit access has no buffer to bypass: send it plainly.
    if (useFua_ && outcome.sense.valid && outcome.sense.key == scsi::sense_key::kIllegalRequest &&
        outcome.sense.asc == scsi::asc::kInvalidFieldInCdb) {
      useFua_ = false;
      continue;
    }
    if (writing) return outcome.status;
    std::size_t good = 0;
    if (outcome.status == Status::kOk) {
      good = bytes;
    } else if (outcome.sense.hasInformation && outcome.sense.information >= lba &&
               outcome.sense.information < lba + std::uint64_t{blocks}) {
      // The sectors before the failing one, as far as the transport says they arrived (a
      // failed command without a residual count may have moved anything).
      const std::size_t before =
          static_cast<std::size_t>(outcome.sense.information - lba) * geometry_.sectorBytes;
      const std::size_t arrived =
          outcome.residual > 0 ? bytes - std::min(bytes, static_cast<std::size_t>(outcome.residual))
                               : 0;
      good = std::min(before, arrived / geometry_.sectorBytes * geometry_.sectorBytes);
      // Known when every sector before the failing one arrived (none did before the first).
      if (good == before)
        lastReadStop_ = ReadStop::At(static_cast<int>(before / geometry_.sectorBytes));
    }
    std::copy_n(data_.begin(), good, buffer.begin());
    return outcome.status;
  }
}

Status UsbFloppy::FormatSide(int drive, int track, int head,
                             std::span<const std::uint8_t> addressFields) {
  (void)drive;          // the request's drive is this device
  (void)addressFields;  // the drive lays down the side's sectors itself
  if (fd_ < 0) return DeadCallStatus(bios::kFormat);
  if (track < 0 || track >= geometry_.tracks || head < 0 || head >= geometry_.heads)
    return Status::kBadCommand;
  if (!canFormat_) return Status::kResetFailed;
  FollowDiskSequence();
  if (changePending_) {
    changePending_ = false;
    AnswerChange();
    return Status::kDiskChanged;
  }
  if (const Status writable = EnsureWritable(); writable != Status::kOk) return writable;
  auto parameters = scsi::FormatTrackParameters(static_cast<std::uint8_t>(head),
                                                geometry_.Sectors(), geometry_.sectorBytes);
  const Outcome outcome = Command(scsi::FormatTrack(static_cast<std::uint8_t>(track)),
                                  DataDirection::ToDevice, parameters, kFormatTimeoutMs);
  if (scsi::IsRefused(outcome.sense)) {
    // This drive has no single-track format: never report a side it did not format.
    canFormat_ = false;
    return Status::kResetFailed;
  }
  return outcome.status;
}

bool UsbFloppy::DiskChangeLine() {
  if (fd_ < 0) return changePending_;
  if (!changePending_ && !changeAnswered_) Query(scsi::TestUnitReady(), DataDirection::None, {});
  return changePending_;
}

bool UsbFloppy::WriteProtected() {
  const bool temporary = fd_ < 0;
  if (temporary) {
    fd_ = transport_->Open(path_, kQueryFlags);
    if (fd_ < 0) return false;
  }
  std::uint8_t header[kModeSenseAllocation] = {};
  const Outcome outcome =
      Query(scsi::ModeSense10(kModeSenseAllocation), DataDirection::FromDevice, header);
  const bool isProtected =
      (outcome.status == Status::kOk && scsi::ModeHeaderWriteProtected(header, sizeof header)) ||
      (readOnly_ && !temporary);
  if (temporary) {
    transport_->Close(fd_);
    fd_ = -1;
  }
  return isProtected;
}

bool IsUsbFloppyDrive(scsi::ScsiTransport& transport, const std::string& path) {
  dev_t device{};
  if (transport.BlockDeviceNumber(path, device) < 0) return false;
  const std::string sysfs = SysfsDirectory(device);
  const int fd = transport.Open(path, kQueryFlags);
  if (fd < 0) {
    // Not ours to ask: the kernel's view of a removable USB disk of that size, or empty.
    if (sysfs.empty() || !OnUsbBus(sysfs) || ReadSysfsLine(sysfs + "/removable") != "1")
      return false;
    const std::string size = ReadSysfsLine(sysfs + "/size");
    return size == "0" || IsUsbFloppyBytes(std::strtoull(size.c_str(), nullptr, 10) * 512);
  }
  std::uint8_t inquiry[scsi::kInquiryBytes] = {};
  const auto cdb = scsi::Inquiry(static_cast<std::uint8_t>(sizeof inquiry));
  const scsi::Reply reply =
      transport.Execute(fd, cdb, DataDirection::FromDevice, inquiry, kQueryTimeoutMs);
  std::uint64_t capacity = 0;
  const bool sized = transport.CapacityBytes(fd, capacity) == 0;
  transport.Close(fd);
  const std::size_t missing =
      std::min(sizeof inquiry, static_cast<std::size_t>(std::max(0, reply.residual)));
  if (scsi::StatusFromTransport(reply) != Status::kOk || reply.status != scsi::kGood ||
      !scsi::IsRemovableDirectAccess(inquiry, sizeof inquiry - missing)) {
    return false;
  }
  if (!sized) return false;
  if (IsUsbFloppyBytes(capacity)) return true;
  // A drive without a disk in it has no size yet: a USB one is taken for a floppy drive.
  return capacity == 0 && OnUsbBus(sysfs);
}

SetupResult MakeUsbFloppy(const std::string& path) {
  auto floppy = std::make_unique<UsbFloppy>(path, scsi::MakeKernelScsiTransport());
  SetupResult result;
  if (std::string problem = floppy->CheckUsable(); !problem.empty()) {
    result.exitCode = 2;
    result.message = std::move(problem);
    return result;
  }
  result.backend = std::move(floppy);
  return result;
}

}  // namespace sx::disk
