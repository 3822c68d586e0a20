#pragma once
// The locks that keep two instances from working on one image file: an exclusive flock, taken
// without waiting.
// - On the image itself, by the simulated drive over an image (--sim), by the volume path over
//   an image file and by `files` on an image file alike (the image used as a disk).
// - On the lock file beside an image a save writes or a load reads (its work: the image, its
//   map file and the files a save builds beside them), by every save and load for the whole of
//   its work, so one image is saved or loaded by one run at a time.
#include <memory>
#include <string>
#include <utility>

#include "util/file_descriptor.h"

namespace sx::disk {

// "PATH is in use by another Sectorix; close that one first"
std::string ImageInUseMessage(const std::string& path);
// "PATH is in use by another Sectorix"
std::string WorkInUseMessage(const std::string& path);

// The lock file of the work on the image at `imagePath`: beside the file a symbolic link
// names, so every name of one image file reaches the same lock. "IMAGE.lock".
std::string WorkLockPath(const std::string& imagePath);

// Holds a lock while it lives.
class ImageLock {
 public:
  // The lock on `path`, or nullptr with `error` set (the file cannot be opened, or another
  // instance holds it).
  static std::unique_ptr<ImageLock> Take(const std::string& path, std::string& error);
  // The lock on the work on the image at `imagePath`: its lock file (WorkLockPath) made when
  // missing, locked, and removed when the lock goes. nullptr when another instance holds it
  // (`inUse` set) or the lock file cannot be made (`inUse` clear).
  static std::unique_ptr<ImageLock> TakeWork(const std::string& imagePath, bool& inUse);
  ~ImageLock();
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;
  // The open descriptor the lock is held on (read-only for an image): the image can be read
  // through it.
  int Descriptor() const { return fd_.Get(); }

 private:
  ImageLock(int fd, std::string removeAtEnd) : fd_(fd), removeAtEnd_(std::move(removeAtEnd)) {}
  util::FileDescriptor fd_;
  std::string removeAtEnd_;  // the lock file made for the work, removed while still locked
};

}  // namespace sx::disk
