#include "disk/backends/linux_floppy.h"

#include <fcntl.h>
#include <linux/fdreg.h>
#include <linux/major.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "disk/backends/device_node.h"
#include "disk/backends/floppy_media.h"
#include "disk/backends/floppy_status.h"
#include "disk/bios.h"
#include "disk/layout.h"

namespace sx::disk {
namespace {

// Opened for reading and writing without waiting for a disk (a missing or protected disk is a
// status of the request, not a failed open), exclusively, and past the page cache.
constexpr int kOpenFlags = O_RDWR | O_EXCL | O_NDELAY | O_DIRECT;
// The drive state queries need neither write access nor exclusive use.
constexpr int kQueryFlags = O_RDONLY | O_NDELAY;
constexpr std::size_t kBufferAlignment = 4096;

// Data length byte of a read or write command with a size code (unused, always FFh).
constexpr std::uint8_t kDataLengthUnused = 0xFF;

constexpr int kRawReadFlags =
    FD_RAW_READ | FD_RAW_INTR | FD_RAW_SPIN | FD_RAW_NEED_SEEK | FD_RAW_NEED_DISK;
constexpr int kRawWriteFlags =
    FD_RAW_WRITE | FD_RAW_INTR | FD_RAW_SPIN | FD_RAW_NEED_SEEK | FD_RAW_NEED_DISK;
constexpr int kRawReadIdFlags = FD_RAW_INTR | FD_RAW_SPIN | FD_RAW_NEED_SEEK | FD_RAW_NEED_DISK;
constexpr int kReplyStatusBytes = 3;           // ST0, ST1, ST2
constexpr int kReplyIdBytes = 7;               // ST0, ST1, ST2, C, H, R, N
constexpr std::uint8_t kInterruptCode = 0xC0;  // ST0's two top bits: 0 for a normal end

// A change the driver has not dealt with yet: FD_DISK_CHANGED until the driver revalidates the
// disk, FD_DISK_NEWCHANGE while the drive's change line is still active (it stays active while
// the drive is empty; a seek clears it once a disk is in).
constexpr unsigned long kChangeFlags = FD_DISK_CHANGED | FD_DISK_NEWCHANGE;

floppy::Transfer TransferOf(int function) {
  switch (function) {
    case bios::kWrite:
      return floppy::Transfer::Write;
    case bios::kFormat:
      return floppy::Transfer::Format;
    case bios::kReset:
      return floppy::Transfer::Reset;
    default:
      return floppy::Transfer::Read;
  }
}

}  // namespace

LinuxFloppy::LinuxFloppy(std::string path, std::unique_ptr<FloppyDriver> driver)
    : path_(std::move(path)), driver_(std::move(driver)) {}

LinuxFloppy::~LinuxFloppy() {
  Close();
}

std::string LinuxFloppy::MountPoint() {
  return device_node::FindMountPoint(path_, driver_->MountTable(),
                                     [this](const std::string& node, dev_t& device) {
                                       return driver_->BlockDeviceNumber(node, device);
                                     });
}

std::string LinuxFloppy::OpenFailureMessage(int error) {
  switch (error) {
    case ENOENT:
      return "Cannot open " + path_ +
             ": no such device.\nCheck the drive name; the floppy driver may need loading "
             "(modprobe floppy).";
    case ENXIO:
    case ENODEV:
      return "Cannot open " + path_ +
             ": no floppy drive answers there.\nCheck the drive name and that the drive is "
             "connected and enabled in the BIOS setup.";
    case EACCES:
    case EPERM:
      return device_node::PermissionMessage(path_, driver_->GroupOwner(path_),
                                            "\"floppy\" or \"disk\"");
    case EBUSY:
      return device_node::BusyMessage(path_, MountPoint());
    default:
      return "Cannot open " + path_ + ": " + std::strerror(error) + ".";
  }
}

std::string LinuxFloppy::CheckUsable() {
  dev_t device{};
  const int node = driver_->BlockDeviceNumber(path_, device);
  if (node == -ENOTBLK) return path_ + " is not a floppy drive.\nName a drive such as /dev/fd0.";
  if (node < 0) return OpenFailureMessage(-node);
  if (const std::string where = MountPoint(); !where.empty())
    return device_node::MountedMessage(path_, where);
  const int fd = driver_->Open(path_, kOpenFlags);
  if (fd < 0) return OpenFailureMessage(-fd);
  floppy_drive_params params{};
  std::string message;
  if (driver_->GetDriveParams(fd, params) < 0) {
    message = path_ + " is not a floppy drive.\nName a drive such as /dev/fd0.";
  } else if (!floppy::Is35InchDrive(params.cmos)) {
    std::string type;
    if (driver_->GetDriveType(fd, type) < 0 || type.empty()) type = "unknown";
    message = path_ + " is not a 3.5-inch 1.44 MB drive (the driver knows it as " + type +
              ", CMOS type " + std::to_string(params.cmos) +
              ").\nUse a 1.44 MB drive, or give its type with the floppy driver's floppy= "
              "option.";
  }
  driver_->Close(fd);
  return message;
}

bool LinuxFloppy::Open() {
  Close();
  lastError_.clear();
  const int fd = driver_->Open(path_, kOpenFlags);
  if (fd < 0) {
    lastError_ = OpenFailureMessage(-fd);
    return false;
  }
  fd_ = fd;
  // Setting the geometry acknowledges a pending change in the driver: look first.
  floppy_drive_struct state{};
  if (driver_->PollDriveState(fd_, state) == 0 && (state.flags & kChangeFlags)) {
    changeSeenAtOpen_ = true;
  }
  dev_t device{};
  unit_ = driver_->BlockDeviceNumber(path_, device) == 0 ? static_cast<int>(minor(device) & 3) : 0;
  driveParams_ = {};
  if (driver_->GetDriveParams(fd_, driveParams_) < 0) driveParams_.cmos = floppy::kCmos1440;
  // Before the disk is looked at, so that a read at the wrong rate is one attempt.
  CutDriverRetries();
  ProbeRawCommands();
  if (!FindFormat()) {
    lastError_ =
        std::string("Cannot set the ") + FactsOf(format_).name + " format on " + path_ + ".";
    Close();
    return false;
  }
  return true;
}

bool LinuxFloppy::SetFormat(DiskFormat format) {
  format_ = format;
  geometry_ = FactsOf(format).geometry;
  return ApplyGeometry();
}

bool LinuxFloppy::FindFormat() {
  if (chosen_) {
    geometrySource_ = GeometrySource::kTaken;
    return SetFormat(*chosen_);
  }
  std::vector<std::uint8_t> bootSector;
  for (const DiskFormat candidate : floppy::RateCandidates(driveParams_)) {
    if (!AnswersAtRate(candidate, bootSector)) continue;
    const DiskFormat named = floppy::FormatAtRate(candidate, bootSector);
    geometrySource_ = GeometrySource::kFound;
    // A parameter block may claim more sectors a side than the track holds: the last one of
    // the side must read too.
    const bool set =
        named == candidate || (SetFormat(named) && ReadsLastSectorOfSide()) || SetFormat(candidate);
    driver_->Flush(fd_);
    return set;
  }
  geometrySource_ = GeometrySource::kTaken;
  const bool set = SetFormat(floppy::AssumedFormat(driveParams_));
  driver_->Flush(fd_);
  return set;
}

// Whether the disk reads at the candidate's rate: sector 1 reads (then `bootSector` holds it),
// or else the controller finds an address field of track 0 (READ ID where raw commands are
// offered, else a read of the first sector under head 1).
bool LinuxFloppy::AnswersAtRate(DiskFormat candidate, std::vector<std::uint8_t>& bootSector) {
  bootSector.clear();
  if (!SetFormat(candidate)) return false;
  const int bytes = geometry_.sectorBytes;
  std::uint8_t* data = Bounce(static_cast<std::size_t>(bytes));
  if (data == nullptr) return false;
  driver_->Flush(fd_);
  if (driver_->PRead(fd_, data, static_cast<std::size_t>(bytes), 0) == bytes) {
    bootSector.assign(data, data + bytes);
    return true;
  }
  if (rawCommands_ == RawCommands::Available) return ReadIdAt(candidate);
  driver_->Flush(fd_);
  const std::int64_t secondHead = geometry_.OffsetOfSector(geometry_.SectorNumberAt(0, 1, 1));
  return driver_->PRead(fd_, data, static_cast<std::size_t>(bytes), secondHead) == bytes;
}

bool LinuxFloppy::ReadsLastSectorOfSide() {
  const int bytes = geometry_.sectorBytes;
  std::uint8_t* data = Bounce(static_cast<std::size_t>(bytes));
  if (data == nullptr) return false;
  driver_->Flush(fd_);
  const std::int64_t last = geometry_.OffsetOfSector(geometry_.sectorsPerSide);
  return driver_->PRead(fd_, data, static_cast<std::size_t>(bytes), last) == bytes;
}

// READ ID under head 0 of track 0: the controller finds an address field at this rate.
bool LinuxFloppy::ReadIdAt(DiskFormat candidate) {
  floppy_raw_cmd command{};
  command.flags = kRawReadIdFlags;
  command.rate = floppy::RateCode(candidate);
  command.track = 0;
  command.cmd[0] = FD_READID;
  command.cmd[1] = static_cast<unsigned char>(unit_);
  command.cmd_count = 2;
  const int rc = driver_->RawCommand(fd_, command);
  return rc == 0 && !(command.flags & (FD_RAW_DISK_CHANGE | FD_RAW_HARDFAILURE)) &&
         command.reply_count >= kReplyIdBytes && (command.reply[0] & kInterruptCode) == 0;
}

bool LinuxFloppy::UseGeometry(const Geometry& geometry) {
  const std::optional<DiskFormat> format = FormatOfGeometry(geometry);
  if (!format) return false;
  const auto candidates = floppy::RateCandidates(driveParams_);
  const bool reached = std::any_of(candidates.begin(), candidates.end(), [&](DiskFormat c) {
    return FactsOf(c).rateKbps == FactsOf(*format).rateKbps;
  });
  if (!reached) return false;
  if (fd_ >= 0 && !SetFormat(*format)) return false;
  format_ = *format;
  geometry_ = geometry;
  chosen_ = *format;
  return true;
}

void LinuxFloppy::Close() {
  if (fd_ >= 0) driver_->Close(fd_);
  fd_ = -1;
}

bool LinuxFloppy::ApplyGeometry() {
  return driver_->SetGeometry(fd_, floppy::DriverFormat(format_)) == 0;
}

// One request is one attempt, as with the BIOS: the driver gives up at the first error (the
// program keeps its own retry counts) and recalibrates before the next command. A driver that
// refuses the limits still works, only slower on bad sectors.
void LinuxFloppy::CutDriverRetries() {
  floppy_max_errors limits{};
  if (driver_->GetMaxErrors(fd_, limits) < 0) return;
  limits.abort = 0;
  limits.read_track = 0;
  limits.recal = 0;
  driver_->SetMaxErrors(fd_, limits);
}

// Once per backend: a Version command, which needs no disk. Stock kernels are built without
// raw commands and refuse it.
void LinuxFloppy::ProbeRawCommands() {
  if (rawCommands_ != RawCommands::Unknown) return;
  floppy_raw_cmd probe{};
  probe.cmd_count = 1;
  probe.cmd[0] = FD_VERSION;
  rawCommands_ =
      driver_->RawCommand(fd_, probe) == 0 ? RawCommands::Available : RawCommands::Refused;
}

std::uint8_t* LinuxFloppy::Bounce(std::size_t bytes) {
  if (bytes > bounceBytes_) {
    const std::size_t size = (bytes + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
    bounce_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kBufferAlignment, size)));
    bounceBytes_ = bounce_ ? size : 0;
  }
  return bounce_.get();
}

void LinuxFloppy::Revalidate() {
  ApplyGeometry();
  driver_->Flush(fd_);
  ApplyGeometry();
}

bool LinuxFloppy::DiskPresentAfterSeek(std::int64_t offset) {
  std::uint8_t* scratch = Bounce(geometry_.sectorBytes);
  if (scratch == nullptr) return false;
  driver_->Flush(fd_);
  driver_->PRead(fd_, scratch, geometry_.sectorBytes, offset);  // only the seek matters
  floppy_drive_struct state{};
  return driver_->PollDriveState(fd_, state) == 0 && !(state.flags & kChangeFlags);
}

// Like a BIOS with a change line: the first request after a change answers 6 without touching
// the disk; the next one finds out whether a disk is in (the seek clears the line when there
// is): with a disk it goes ahead, without one it answers 0x80, and so do the ones after it
// until a disk goes in, whose first request answers 6 again.
Status LinuxFloppy::CheckMedium(bool writing, std::int64_t offset) {
  floppy_drive_struct state{};
  if (const int rc = driver_->PollDriveState(fd_, state); rc < 0) {
    return floppy::StatusFromErrno(-rc, writing ? floppy::Transfer::Write : floppy::Transfer::Read);
  }
  const bool newChange = changeSeenAtOpen_ || (state.flags & FD_DISK_CHANGED);
  const bool lineActive = newChange || (state.flags & FD_DISK_NEWCHANGE);
  changeSeenAtOpen_ = false;
  if (lineActive) {
    Revalidate();
    if (newChange && change_ == Change::None) {
      change_ = Change::Reported;
      return Status::kDiskChanged;
    }
    const Change before = change_;
    if (!DiskPresentAfterSeek(offset)) {
      change_ = Change::DriveEmpty;
      return before == Change::None ? Status::kDiskChanged : Status::kTimeout;
    }
    Revalidate();
    change_ = Change::None;
    // A disk went in since the change was reported (or since the drive was seen empty).
    if (before != Change::Reported) return Status::kDiskChanged;
    if (driver_->PollDriveState(fd_, state) < 0) state.flags = 0;
  } else if (change_ == Change::DriveEmpty) {
    change_ = Change::None;
    Revalidate();
    return Status::kDiskChanged;
  }
  change_ = Change::None;
  if (writing && !(state.flags & FD_DISK_WRITABLE)) return Status::kWriteProtected;
  return Status::kOk;
}

Status LinuxFloppy::Request(const BiosRequest& request, std::span<std::uint8_t> buffer) {
  lastReadStop_ = ReadStop::NotKnown();
  if (fd_ < 0) return DeadCallStatus(request.function);
  switch (request.function) {
    case bios::kReset:
      return Reset();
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

Status LinuxFloppy::Reset() {
  const int rc = driver_->Reset(fd_);
  return rc < 0 ? floppy::StatusFromErrno(-rc, floppy::Transfer::Reset) : Status::kOk;
}

Status LinuxFloppy::SeekAwayAndBack(const BiosRequest& request) {
  if (request.track < 0 || request.track >= geometry_.tracks || request.head < 0 ||
      request.head >= geometry_.heads)
    return Status::kBadCommand;
  if (rawCommands_ != RawCommands::Available) {
    // The block interface has no seek: a controller reset makes the driver recalibrate the
    // drive at its next access, whose own seek brings the head back to the track.
    return Reset();
  }
  // RECALIBRATE (the head to track 0), then SEEK back; from track 0 by way of track 1.
  std::vector<std::vector<std::uint8_t>> commands = {
      {FD_RECALIBRATE, static_cast<std::uint8_t>(unit_)}};
  const auto seek = [&](int track) {
    commands.push_back({FD_SEEK, static_cast<std::uint8_t>((request.head << 2) | unit_),
                        static_cast<std::uint8_t>(track)});
  };
  if (request.track == 0) seek(1);
  seek(request.track);
  for (const std::vector<std::uint8_t>& bytes : commands) {
    floppy_raw_cmd command{};
    command.flags = FD_RAW_INTR | FD_RAW_SPIN | FD_RAW_NEED_DISK;
    command.rate = floppy::RateCode(format_);
    command.track = bytes[0] == FD_SEEK ? bytes[2] : 0;
    command.cmd_count = static_cast<unsigned char>(bytes.size());
    std::memcpy(command.cmd, bytes.data(), bytes.size());
    const int rc = driver_->RawCommand(fd_, command);
    if (command.flags & FD_RAW_DISK_CHANGE) return Status::kDiskChanged;
    if (rc < 0) return floppy::StatusFromErrno(-rc, floppy::Transfer::Read);
  }
  return Status::kOk;
}

Status LinuxFloppy::Transfer(const BiosRequest& request, std::span<std::uint8_t> buffer) {
  const int function = request.function;
  if (request.count < 1 || request.sector < 1 || request.sector > geometry_.sectorsPerSide ||
      request.head < 0 || request.head >= geometry_.heads || request.track < 0) {
    return Status::kBadCommand;
  }
  const std::int64_t first = geometry_.BlockIndexAt(request.track, request.head, request.sector);
  if (first + request.count > geometry_.Sectors()) return Status::kSectorNotFound;
  const std::size_t bytes = static_cast<std::size_t>(request.count) * geometry_.sectorBytes;
  if (function != bios::kVerify && buffer.size() < bytes) return Status::kBadCommand;

  if (const Status medium = CheckMedium(function == bios::kWrite, first * geometry_.sectorBytes);
      medium != Status::kOk) {
    return medium;
  }
  if (rawCommands_ == RawCommands::Available) return RawTransfer(request, buffer);
  return BlockTransfer(function, first * geometry_.sectorBytes, request.count, buffer);
}

Status LinuxFloppy::BlockTransfer(int function, std::int64_t offset, int count,
                                  std::span<std::uint8_t> buffer) {
  const std::size_t bytes = static_cast<std::size_t>(count) * geometry_.sectorBytes;
  std::uint8_t* data = Bounce(bytes);
  if (data == nullptr) return Status::kControllerFailure;
  const floppy::Transfer kind = TransferOf(function);

  if (function == bios::kWrite) {
    std::memcpy(data, buffer.data(), bytes);
    const long long done = driver_->PWrite(fd_, data, bytes, offset);
    if (done == static_cast<long long>(bytes)) return Status::kOk;
    // The driver's track buffer now holds data that never reached the disk.
    driver_->Flush(fd_);
    // The driver learns of write protection only at the seek of a transfer (after a disk
    // change the flag polled before it may be stale), and then refuses the write as EIO.
    floppy_drive_struct state{};
    if (driver_->PollDriveState(fd_, state) == 0 && !(state.flags & kChangeFlags) &&
        !(state.flags & FD_DISK_WRITABLE)) {
      return Status::kWriteProtected;
    }
    return done < 0 ? floppy::StatusFromErrno(static_cast<int>(-done), kind)
                    : Status::kSectorNotFound;
  }

  // Reads and verifies reach the medium, not what the driver's track buffer kept.
  if (const int rc = driver_->Flush(fd_); rc < 0) return floppy::StatusFromErrno(-rc, kind);
  const long long done = driver_->PRead(fd_, data, bytes, offset);
  if (done < 0) return floppy::StatusFromErrno(static_cast<int>(-done), kind);
  const bool whole = done == static_cast<long long>(bytes);
  if (function == bios::kRead) {
    const int sectors = static_cast<int>(done / geometry_.sectorBytes);
    std::memcpy(buffer.data(), data, static_cast<std::size_t>(sectors) * geometry_.sectorBytes);
    if (!whole) lastReadStop_ = ReadStop::At(sectors);  // a short read stops at the failing one
  }
  return whole ? Status::kOk : Status::kSectorNotFound;
}

Status LinuxFloppy::RawTransfer(const BiosRequest& request, std::span<std::uint8_t> buffer) {
  const std::size_t bytes = static_cast<std::size_t>(request.count) * geometry_.sectorBytes;
  std::uint8_t* data = Bounce(bytes);
  if (data == nullptr) return Status::kControllerFailure;
  if (request.function == bios::kWrite) std::memcpy(data, buffer.data(), bytes);

  // A controller command covers one side; a longer run continues on the following sides.
  int track = request.track, head = request.head, sector = request.sector;
  int left = request.count, moved = 0;
  Status result = Status::kOk;
  while (left > 0) {
    const int count = std::min(left, geometry_.sectorsPerSide - sector + 1);
    int sideMoved = 0;
    bool named = false, failedData = false;
    result = RawSide(request.function, track, head, sector, count,
                     data + static_cast<std::size_t>(moved) * geometry_.sectorBytes, sideMoved,
                     named, failedData);
    moved += sideMoved;
    if (result != Status::kOk) {
      if (named && request.function == bios::kRead)
        lastReadStop_ = failedData ? ReadStop::AtWithFailedData(moved) : ReadStop::At(moved);
      break;
    }
    left -= count;
    sector = 1;
    if (++head == geometry_.heads) head = 0, ++track;
  }
  if (request.function == bios::kRead) {
    // A failed sector whose data field came through goes with the good ones, said as such.
    const int handed = moved + (lastReadStop_.FailedSectorData() ? 1 : 0);
    std::memcpy(buffer.data(), data, static_cast<std::size_t>(handed) * geometry_.sectorBytes);
  }
  if (request.function == bios::kWrite && result != Status::kOk) driver_->Flush(fd_);
  return result;
}

Status LinuxFloppy::RawSide(int function, int track, int head, int sector, int count,
                            std::uint8_t* data, int& sectorsMoved, bool& named, bool& failedData) {
  const bool writing = function == bios::kWrite;
  floppy_raw_cmd command{};
  command.flags = writing ? kRawWriteFlags : kRawReadFlags;
  command.data = data;
  command.length = static_cast<long>(count) * geometry_.sectorBytes;
  command.rate = floppy::RateCode(format_);
  command.track = track;
  const std::uint8_t commandBytes[] = {
      static_cast<std::uint8_t>(writing ? FD_WRITE : FD_READ),
      static_cast<std::uint8_t>((head << 2) | unit_),
      static_cast<std::uint8_t>(track),
      static_cast<std::uint8_t>(head),
      static_cast<std::uint8_t>(sector),
      static_cast<std::uint8_t>(SizeCode(geometry_)),
      static_cast<std::uint8_t>(sector + count - 1),  // last sector of the command
      static_cast<std::uint8_t>(floppy::DriverFormat(format_).gap),
      kDataLengthUnused};
  command.cmd_count = sizeof commandBytes;
  std::memcpy(command.cmd, commandBytes, sizeof commandBytes);

  const int rc = driver_->RawCommand(fd_, command);
  const long remaining =
      std::clamp(command.length, 0L, static_cast<long>(count) * geometry_.sectorBytes);
  const int arrived = static_cast<int>(
      (static_cast<long>(count) * geometry_.sectorBytes - remaining) / geometry_.sectorBytes);
  named = false;
  failedData = false;
  const Status result = RawResult(rc, command, function);
  if (result == Status::kOk) {
    sectorsMoved = remaining == 0 ? count : arrived;
    return remaining == 0 ? Status::kOk : Status::kSectorNotFound;
  }
  // A failed command: the sectors before the one the reply names, when the DMA moved them all
  // (a CRC error in the data field moves the failing sector too: its bytes as read, handed over
  // as such).
  const int stoppedAt = StoppedAt(command, track, head, sector, count);
  named = stoppedAt >= 0 && stoppedAt <= arrived;
  sectorsMoved = named ? stoppedAt : 0;
  constexpr std::uint8_t kDataError = 0x20;  // ST1 DE and ST2 DD: the data field's CRC failed
  failedData = named && function == bios::kRead && stoppedAt < arrived &&
               command.reply_count >= kReplyStatusBytes && (command.reply[1] & kDataError) &&
               (command.reply[2] & kDataError);
  return result;
}

// The sector a failed command stopped at, as an index into its sectors, from the controller's
// reply: ST0 with an abnormal termination and C, H, R of this side inside the command. -1 when
// the reply names none (no reply, a disk change, another cylinder, a sector outside it).
int LinuxFloppy::StoppedAt(const floppy_raw_cmd& command, int track, int head, int sector,
                           int count) {
  constexpr std::uint8_t kAbnormalTermination = 0x40;
  if (command.flags & (FD_RAW_DISK_CHANGE | FD_RAW_HARDFAILURE)) return -1;
  if (command.reply_count < kReplyIdBytes) return -1;
  if ((command.reply[0] & ST0_INTR) != kAbnormalTermination) return -1;
  const int c = command.reply[3], h = command.reply[4], r = command.reply[5];
  if (c != track || h != head || r < sector || r >= sector + count) return -1;
  return r - sector;
}

// The outcome of a raw command: a disk change first, then the controller's result bytes, and
// the errno value only when the controller never answered.
Status LinuxFloppy::RawResult(int rc, const floppy_raw_cmd& command, int function) {
  if (command.flags & FD_RAW_DISK_CHANGE) return Status::kDiskChanged;
  if (command.reply_count >= kReplyStatusBytes) {
    const Status fromController =
        floppy::StatusFromController(command.reply[0], command.reply[1], command.reply[2]);
    if (fromController != Status::kOk || rc == 0) return fromController;
  }
  if (command.flags & FD_RAW_HARDFAILURE) return Status::kTimeout;
  if (rc < 0) return floppy::StatusFromErrno(-rc, TransferOf(function));
  return command.reply_count >= kReplyStatusBytes ? Status::kOk : Status::kControllerFailure;
}

Status LinuxFloppy::FormatSide(int drive, int track, int head,
                               std::span<const std::uint8_t> addressFields) {
  (void)drive;  // the request's drive is this device
  if (fd_ < 0) return DeadCallStatus(bios::kFormat);
  if (track < 0 || track >= geometry_.tracks || head < 0 || head >= geometry_.heads ||
      addressFields.size() < static_cast<std::size_t>(AddressFieldBytes(geometry_))) {
    return Status::kBadCommand;
  }
  const std::int64_t sideOffset = (std::int64_t{track} * geometry_.heads + head) *
                                  geometry_.sectorsPerSide * geometry_.sectorBytes;
  if (const Status medium = CheckMedium(true, sideOffset); medium != Status::kOk) return medium;
  const Status result = rawCommands_ == RawCommands::Available
                            ? RawFormat(track, head, addressFields)
                            : BlockFormat(track, head);
  // Whatever the track buffer held of this side is gone from the disk now.
  driver_->Flush(fd_);
  return result;
}

Status LinuxFloppy::BlockFormat(int track, int head) {
  if (const int rc = driver_->FormatBegin(fd_); rc < 0) {
    return floppy::StatusFromErrno(-rc, floppy::Transfer::Format);
  }
  format_descr side{};
  side.device = static_cast<unsigned>(unit_);
  side.head = static_cast<unsigned>(head);
  side.track = static_cast<unsigned>(track);
  const int formatted = driver_->FormatTrack(fd_, side);
  // The format session always ends, also after a failed side.
  const int ended = driver_->FormatEnd(fd_);
  if (formatted < 0) return floppy::StatusFromErrno(-formatted, floppy::Transfer::Format);
  if (ended < 0) return floppy::StatusFromErrno(-ended, floppy::Transfer::Format);
  return Status::kOk;
}

Status LinuxFloppy::RawFormat(int track, int head, std::span<const std::uint8_t> addressFields) {
  std::uint8_t* data = Bounce(AddressFieldBytes(geometry_));
  if (data == nullptr) return Status::kControllerFailure;
  std::memcpy(data, addressFields.data(), AddressFieldBytes(geometry_));
  floppy_raw_cmd command{};
  command.flags = kRawWriteFlags;
  command.data = data;
  command.length = AddressFieldBytes(geometry_);
  command.rate = floppy::RateCode(format_);
  command.track = track;
  const std::uint8_t commandBytes[] = {static_cast<std::uint8_t>(FD_FORMAT),
                                       static_cast<std::uint8_t>((head << 2) | unit_),
                                       static_cast<std::uint8_t>(SizeCode(geometry_)),
                                       static_cast<std::uint8_t>(geometry_.sectorsPerSide),
                                       floppy::DriverFormat(format_).fmt_gap,
                                       kFormatFiller};
  command.cmd_count = sizeof commandBytes;
  std::memcpy(command.cmd, commandBytes, sizeof commandBytes);
  const int rc = driver_->RawCommand(fd_, command);
  return RawResult(rc, command, bios::kFormat);
}

bool LinuxFloppy::DiskChangeLine() {
  const bool temporary = fd_ < 0;
  const int fd = temporary ? driver_->Open(path_, kQueryFlags) : fd_;
  if (fd < 0) return false;
  floppy_drive_struct state{};
  const bool changed = driver_->PollDriveState(fd, state) == 0 && (state.flags & kChangeFlags);
  if (temporary) driver_->Close(fd);
  return changed;
}

bool LinuxFloppy::WriteProtected() {
  const bool temporary = fd_ < 0;
  const int fd = temporary ? driver_->Open(path_, kQueryFlags) : fd_;
  if (fd < 0) return false;
  floppy_drive_struct state{};
  const bool isProtected = driver_->PollDriveState(fd, state) == 0 &&
                           !(state.flags & kChangeFlags) && !(state.flags & FD_DISK_WRITABLE);
  if (temporary) driver_->Close(fd);
  return isProtected;
}

bool IsFloppyControllerDevice(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode) &&
         major(info.st_rdev) == FLOPPY_MAJOR;
}

SetupResult MakeLinuxFloppy(const std::string& path) {
  auto floppy = std::make_unique<LinuxFloppy>(path, MakeKernelFloppyDriver());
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
