#pragma once
// The lock that keeps two instances from writing one image file: an exclusive flock on the
// file, taken without waiting, by the simulated drive over an image (--sim), by the volume
// path over an image file and by `files` on an image file alike.
#include <memory>
#include <string>

#include "util/file_descriptor.h"

namespace sx::disk {

// "PATH is in use by another Sectorix; close that one first"
std::string ImageInUseMessage(const std::string& path);

// Holds the lock on an image file while it lives.
class ImageLock {
 public:
  // The lock on `path`, or nullptr with `error` set (the file cannot be opened, or another
  // instance holds it).
  static std::unique_ptr<ImageLock> Take(const std::string& path, std::string& error);
  // The open, read-only descriptor the lock is held on: the image can be read through it.
  int Descriptor() const { return fd_.Get(); }

 private:
  explicit ImageLock(int fd) : fd_(fd) {}
  util::FileDescriptor fd_;
};

}  // namespace sx::disk
