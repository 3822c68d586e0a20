#pragma once
// The volume path's backend: a raw image file or a block device of 1,474,560 bytes, read and
// written as byte ranges with pread/pwrite. Block devices are opened O_DIRECT|O_EXCL (the
// transfer goes through an aligned buffer); each write holds an fcntl lock on exactly its byte
// range and is fsync'ed before the lock is released (a failed fsync fails the write). A regular
// image file formats a side by writing it with 0xF6; a block device cannot format tracks.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "disk/backends/backend.h"
#include "disk/backends/image_lock.h"

namespace sx::disk {

// The system calls the backend makes, so tests can see the byte and lock ranges.
class VolumeIo {
 public:
  virtual ~VolumeIo() = default;
  // fd, or -1 (errno set); read-only when `writable` is false.
  virtual int Open(const std::string& path, bool blockDevice, bool writable) = 0;
  virtual void Close(int fd) = 0;
  virtual long long PRead(int fd, std::span<std::uint8_t> data, std::int64_t offset) = 0;
  virtual long long PWrite(int fd, std::span<const std::uint8_t> data, std::int64_t offset) = 0;
  virtual bool Sync(int fd) = 0;
  // fcntl byte-range write lock (lock true) or unlock of [offset, offset + length).
  virtual bool LockRange(int fd, std::int64_t offset, std::int64_t length, bool lock) = 0;
};
std::unique_ptr<VolumeIo> MakePosixVolumeIo();

class Volume final : public Backend {
 public:
  // The disk is of `geometry` (what CheckVolume found from the size).
  Volume(std::string path, bool blockDevice, std::unique_ptr<VolumeIo> io = MakePosixVolumeIo(),
         const Geometry& geometry = kTakenGeometry);
  ~Volume() override;

  // Start-up check of a file or block device: it opens (a block device exclusively, so a
  // mounted one is named as such) and is the size of a disk format the program knows
  // (disk_format.h) after its first `dataStart` bytes (a saved image's header), whose geometry
  // goes to `found` when given. Returns an error text naming the path and what to do, empty when
  // usable.
  static std::string CheckVolume(const std::string& path, bool blockDevice,
                                 Geometry* found = nullptr, std::int64_t dataStart = 0);
  // Where the disk's first sector lies in the file: 0 for a raw image or a device, the header's
  // length for a saved image. Every transfer is moved by it, so a saved image's header stays as
  // it is and the file stays a saved image.
  void SetDataStart(std::int64_t bytes) { dataStart_ = bytes; }
  // The image file's lock, held as long as this backend lives (an image file only).
  void HoldImageLock(std::unique_ptr<ImageLock> lock) { imageLock_ = std::move(lock); }

  DevicePath Path() const override { return DevicePath::Volume; }
  std::string Name() const override { return path_; }
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  std::string LastError() const override { return lastError_; }
  long long ReadBytes(std::int64_t offset, std::span<std::uint8_t> data) override;
  long long WriteBytes(std::int64_t offset, std::span<const std::uint8_t> data) override;
  Status FormatSide(int drive, int track, int head,
                    std::span<const std::uint8_t> addressFields) override;
  bool CanFormatTracks() const override { return !blockDevice_; }
  // A file or device this user may only read is held read-only: a write-protected disk.
  bool WriteProtected() override { return fd_ >= 0 && readOnly_; }

 private:
  std::string path_;
  bool blockDevice_;
  std::unique_ptr<VolumeIo> io_;
  int fd_ = -1;
  std::int64_t dataStart_ = 0;
  bool readOnly_ = false;
  std::string lastError_;
  struct AlignedFree {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, AlignedFree> bounce_;  // aligned buffer for O_DIRECT
  std::unique_ptr<ImageLock> imageLock_;
};

}  // namespace sx::disk
