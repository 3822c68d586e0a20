/*
 * Takes an exclusive, non-blocking flock on an image file and ties it to the returned object's
 * lifetime.
 */
#include "disk/backends/image_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace sx::disk {

std::string ImageInUseMessage(const std::string& path) {
  return path + " is in use by another Sectorix; close that one first";
}

std::unique_ptr<ImageLock> ImageLock::Take(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto lock = std::unique_ptr<ImageLock>(new ImageLock(fd));
  // The lock belongs to this open file description, so a second Take on the same file fails even
  // within one process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = ImageInUseMessage(path);
    return nullptr;
  }
  return lock;
}

}  // namespace sx::disk
