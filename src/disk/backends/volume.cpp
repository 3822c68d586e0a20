/*
 * Serves one disk from an image file or a block device as byte transfers, with an open disk's
 * system calls behind a small interface that a caller may replace. CheckVolume works on its own
 * descriptor, before a Volume is needed, and yields the geometry for the constructor. Open then
 * sets fd_ and readOnly_, on which reads, writes and side formats depend. Offsets given to
 * ReadBytes and WriteBytes count from the disk's first sector; dataStart_ is added just before the
 * system call. On a block device both share the one bounce_ buffer, so two transfers must not run
 * at once.
 */
#include "disk/backends/volume.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disk/disk_format.h"
#include "disk/layout.h"

namespace sx::disk {

namespace {

// O_DIRECT wants aligned buffer addresses; 4096 is a multiple of 512, so it also suits devices
// with 512-byte blocks. For the buffer size below, 18 * 512 = 9216 bytes round up to 3 * 4096 =
// 12288.
constexpr std::size_t kDirectAlignment = 4096;
// The largest transfer the disk layer makes (18 sectors), rounded up to the alignment.
constexpr std::size_t kBounceBytes = 12288;

class PosixVolumeIo final : public VolumeIo {
 public:
  int Open(const std::string& path, bool blockDevice, bool writable) override {
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    // Without O_CREAT, Linux defines O_EXCL for block devices only: the open fails with EBUSY
    // while the device is mounted or held exclusively elsewhere.
    if (blockDevice) flags |= O_DIRECT | O_EXCL;
    const int fd = open(path.c_str(), flags);
    // The kernel opens a read-only block device (read-only loop, locked card) for writing and
    // fails each write later: refuse it here, as a read-only file is refused.
    int readOnly = 0;
    if (fd >= 0 && blockDevice && writable && ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly) {
      close(fd);
      errno = EROFS;
      return -1;
    }
    return fd;
  }
  void Close(int fd) override { close(fd); }
  // Repeats pread until the span is full, since one call may return fewer bytes. An error after
  // some bytes yields the count so far, and -1 comes back only if nothing was read; the end of the
  // file gives a short count or 0. Callers must therefore compare the result with the length they
  // asked for.
  long long PRead(int fd, std::span<std::uint8_t> data, std::int64_t offset) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t got =
          pread(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return done ? static_cast<long long>(done) : -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
  }
  // Counts as PRead does: a failure partway returns the bytes already written, so a result above 0
  // does not yet mean the whole span was written.
  long long PWrite(int fd, std::span<const std::uint8_t> data, std::int64_t offset) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t put =
          pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return done ? static_cast<long long>(done) : -1;
      if (put == 0) break;
      done += static_cast<std::size_t>(put);
    }
    return static_cast<long long>(done);
  }
  bool Sync(int fd) override { return fsync(fd) == 0; }
  bool LockRange(int fd, std::int64_t offset, std::int64_t length, bool lock) override {
    struct flock range {};
    range.l_type = lock ? F_WRLCK : F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = static_cast<off_t>(length);
    int result;
    // F_SETLKW waits while another process holds a conflicting lock, and a signal can interrupt
    // that wait, so EINTR starts it again.
    do {
      result = fcntl(fd, F_SETLKW, &range);
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }
};

// Takes the error as an argument, so the text does not depend on errno staying unchanged while the
// string is built.
std::string OpenAdvice(const std::string& path, bool blockDevice, int error) {
  std::string text = "cannot open " + path + ": " + std::strerror(error);
  if (error == EACCES || error == EPERM)
    text += blockDevice ? " (join the group that owns it, usually \"disk\" or \"floppy\")"
                        : " (check its permissions)";
  if (error == EBUSY) text += " (it is mounted or in use: unmount it first)";
  if (error == ENOMEDIUM || error == ENXIO) text += " (insert a disk)";
  return text;
}

bool RefusedForWriting(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

std::unique_ptr<VolumeIo> MakePosixVolumeIo() {
  return std::make_unique<PosixVolumeIo>();
}

// The buffer comes from posix_memalign, so it must go back through free, not delete.
void Volume::AlignedFree::operator()(std::uint8_t* p) const {
  std::free(p);
}

Volume::Volume(std::string path, bool blockDevice, std::unique_ptr<VolumeIo> io,
               const Geometry& geometry)
    : path_(std::move(path)), blockDevice_(blockDevice), io_(std::move(io)) {
  geometry_ = geometry;
  geometrySource_ = GeometrySource::kFound;  // from the image's or device's size
  if (blockDevice_) {
    void* memory = nullptr;
    // A failed allocation leaves bounce_ null without an error here; Open checks for that and
    // refuses the device.
    if (posix_memalign(&memory, kDirectAlignment, kBounceBytes) == 0)
      bounce_.reset(static_cast<std::uint8_t*>(memory));
  }
}

Volume::~Volume() {
  Close();
}

std::string Volume::CheckVolume(const std::string& path, bool blockDevice, Geometry* found,
                                std::int64_t dataStart) {
  // O_EXCL on a block device fails while it is mounted: say so now, not at the first transfer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (blockDevice ? O_EXCL : 0));
  if (fd < 0) return OpenAdvice(path, blockDevice, errno);
  // Stays -1 for anything that is neither a regular file nor a block device, or whose size cannot
  // be read. A block device needs the ioctl because its st_size does not give the capacity.
  std::int64_t size = -1;
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    if (S_ISBLK(st.st_mode)) {
      std::uint64_t bytes = 0;
      if (ioctl(fd, BLKGETSIZE64, &bytes) == 0) size = static_cast<std::int64_t>(bytes);
    } else if (S_ISREG(st.st_mode)) {
      size = st.st_size;
    }
  }
  close(fd);
  // Only the part after the header must match a known format: a file of 1,475,072 bytes with
  // dataStart 512 is judged as 1,474,560 bytes.
  const std::optional<Geometry> geometry = GeometryOfImageBytes(size - dataStart);
  if (!geometry && dataStart > 0) {
    return path + " is a saved image of " + std::to_string(size) +
           " bytes, not of a whole 3.5-inch disk (its " + std::to_string(dataStart) +
           "-byte header, then " + KnownFormatNames() + ": " + KnownImageSizes() +
           "); give a saved image of a whole disk, a raw image or a floppy device";
  }
  if (!geometry) {
    return path + " is " +
           (size < 0 ? std::string("of unknown size") : std::to_string(size) + " bytes") +
           ", not a 3.5-inch disk (" + KnownFormatNames() + ": " + KnownImageSizes() +
           "); give a raw image of one or a floppy device";
  }
  if (found) *found = *geometry;
  return {};
}

bool Volume::Open() {
  // Reopening must first give up the old descriptor: a block device still held exclusively would
  // answer the next open with EBUSY.
  Close();
  readOnly_ = false;
  fd_ = io_->Open(path_, blockDevice_, true);
  if (fd_ < 0 && RefusedForWriting(errno)) {
    // Readable but not writable (file mode, read-only mount, protected medium): used as a
    // write-protected disk.
    const int refusal = errno;
    fd_ = io_->Open(path_, blockDevice_, false);
    readOnly_ = fd_ >= 0;
    // The second open may have changed errno; restoring it makes the message name why writing was
    // refused, even if the read-only attempt failed for another reason.
    errno = refusal;
  }
  if (fd_ < 0) {
    lastError_ = OpenAdvice(path_, blockDevice_, errno);
    return false;
  }
  if (blockDevice_ && !bounce_) {
    lastError_ = "cannot open " + path_ + ": no aligned buffer";
    Close();
    return false;
  }
  lastError_.clear();
  return true;
}

void Volume::Close() {
  if (fd_ >= 0) io_->Close(fd_);
  fd_ = -1;
}

long long Volume::ReadBytes(std::int64_t offset, std::span<std::uint8_t> data) {
  if (fd_ < 0) return -1;
  if (!blockDevice_) return io_->PRead(fd_, data, dataStart_ + offset);
  // A block device transfer must fit the buffer and is refused whole, not split, when it is
  // larger.
  if (data.size() > kBounceBytes) return -1;
  std::span<std::uint8_t> aligned(bounce_.get(), data.size());
  const long long done = io_->PRead(fd_, aligned, dataStart_ + offset);
  // Copies just the bytes that arrived; after a short read the rest of the caller's span keeps its
  // old content.
  if (done > 0) std::copy_n(aligned.begin(), static_cast<std::size_t>(done), data.begin());
  return done;
}

long long Volume::WriteBytes(std::int64_t offset, std::span<const std::uint8_t> data) {
  if (fd_ < 0 || readOnly_) return -1;
  std::span<const std::uint8_t> source = data;
  if (blockDevice_) {
    if (data.size() > kBounceBytes) return -1;
    std::copy(data.begin(), data.end(), bounce_.get());
    source = std::span<const std::uint8_t>(bounce_.get(), data.size());
  }
  const auto length = static_cast<std::int64_t>(data.size());
  const std::int64_t at = dataStart_ + offset;
  // The lock covers the shifted range, header offset included, and is held across both the write
  // and the flush. If it cannot be had, nothing is written.
  if (!io_->LockRange(fd_, at, length, true)) return -1;
  long long done = io_->PWrite(fd_, source, at);
  // Only what reached the medium counts: a failed flush is a failed write.
  if (!io_->Sync(fd_)) done = -1;
  io_->LockRange(fd_, at, length, false);
  return done;
}

Status Volume::FormatSide(int drive, int track, int head,
                          std::span<const std::uint8_t> addressFields) {
  (void)addressFields;
  // A request outside the geometry is answered before the read-only test, so it gives kResetFailed
  // even on a write-protected image. The order matters to callers: kWriteProtected satisfies
  // EndsWriting, kResetFailed does not.
  if (blockDevice_ || fd_ < 0 || drive != 0 || track < 0 || track >= geometry_.tracks || head < 0 ||
      head >= geometry_.heads)
    return Status::kResetFailed;
  if (readOnly_) return Status::kWriteProtected;
  // A regular image file can be formatted: the side is written with the format filler.
  const std::vector<std::uint8_t> side(geometry_.SideBytes(), kFormatFiller);
  const std::int64_t offset = geometry_.BlockIndexAt(track, head, 1) * geometry_.sectorBytes;
  // The side goes out as one write, and a short count fails it as a whole: with 18 sectors of 512
  // bytes, anything but 9216 is kResetFailed.
  return WriteBytes(offset, side) == geometry_.SideBytes() ? Status::kOk : Status::kResetFailed;
}

}  // namespace sx::disk
