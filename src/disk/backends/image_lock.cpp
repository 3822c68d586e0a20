#include "disk/backends/image_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace sx::disk {

namespace {

// A lock file another run removed (and so unlocked) between our open and our flock is no
// longer the one at its path: it is opened again, a few times at most.
constexpr int kLockAttempts = 8;

bool SameFile(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

std::string ImageInUseMessage(const std::string& path) {
  return path + " is in use by another Sectorix; close that one first";
}

std::string WorkInUseMessage(const std::string& path) {
  return path + " is in use by another Sectorix";
}

std::string WorkLockPath(const std::string& imagePath) {
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(imagePath, ec);
  if (ec || resolved.empty()) resolved = imagePath;
  return resolved.string() + ".lock";
}

std::unique_ptr<ImageLock> ImageLock::Take(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto lock = std::unique_ptr<ImageLock>(new ImageLock(fd, {}));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = ImageInUseMessage(path);
    return nullptr;
  }
  return lock;
}

std::unique_ptr<ImageLock> ImageLock::TakeWork(const std::string& imagePath, bool& inUse) {
  inUse = false;
  const std::string path = WorkLockPath(imagePath);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0644);
    if (fd < 0) return nullptr;
    auto lock = std::unique_ptr<ImageLock>(new ImageLock(fd, {}));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      inUse = errno == EWOULDBLOCK;
      return nullptr;
    }
    if (SameFile(fd, path)) {
      lock->removeAtEnd_ = path;
      return lock;
    }
  }
  return nullptr;
}

ImageLock::~ImageLock() {
  // Removed before the descriptor closes: whoever opened it meanwhile finds it gone once it
  // holds the lock, and opens the file then at the path.
  if (!removeAtEnd_.empty()) unlink(removeAtEnd_.c_str());
}

}  // namespace sx::disk
