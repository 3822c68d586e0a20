// A preload library that gives a tool reading a disk image the simulated drive's read faults:
//   SECTORIX_READ_FAULTS=LIST SECTORIX_READ_FAULTS_INPUT=IMAGE
//   LD_PRELOAD=libsectorix_read_faults.so
// LIST is a ReadFaults list (`sectorix_benchtool read-faults PLAN LIST` writes it). A read(2)
// or pread(2) of IMAGE (told by its device and inode, whatever the path it was opened by) that
// reaches a failing sector fails as a whole with EIO and moves no data, as ddrescue's test
// mode fails a read that touches a bad area; every other read passes through unchanged.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "bench/read_faults.h"
#include "disk/layout.h"

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

// The faults of the one image this process reads, and the weak sectors' attempts so far. The
// preloaded functions have no other place to keep them than one object for the process.
class Shim {
 public:
  static Shim& Instance() {
    static Shim shim;
    return shim;
  }

  // Whether a read of `size` bytes at `offset` of `fd` fails (counting a weak sector's attempt).
  bool Fails(int fd, off_t offset, size_t size) {
    if (!active_ || size == 0 || offset < 0) return false;
    struct stat st {};
    const int savedErrno = errno;
    const bool image = fstat(fd, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
    errno = savedErrno;
    if (!image) return false;
    const long first = offset / sx::disk::kGeometry1440.sectorBytes;
    const long last = (offset + static_cast<off_t>(size) - 1) / sx::disk::kGeometry1440.sectorBytes;
    const std::lock_guard<std::mutex> hold(mutex_);
    return faults_.Read(static_cast<int>(first + 1), static_cast<int>(last - first + 1)) != 0;
  }

 private:
  Shim() {
    const char* list = std::getenv("SECTORIX_READ_FAULTS");
    const char* input = std::getenv("SECTORIX_READ_FAULTS_INPUT");
    if (!list || !input) return;
    struct stat st {};
    if (stat(input, &st) != 0) Die("cannot find SECTORIX_READ_FAULTS_INPUT", input);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    // stdio reads through the C library's own entry points, not the ones preloaded here.
    std::FILE* file = std::fopen(list, "r");
    if (!file) Die("cannot read SECTORIX_READ_FAULTS", list);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      text.append(chunk, n);
    std::fclose(file);
    auto parsed = sx::bench::ReadFaults::Parse(text);
    if (!parsed) Die("not a read fault list", list);
    faults_ = std::move(*parsed);
    active_ = true;
  }
  [[noreturn]] static void Die(const char* what, const char* path) {
    std::fprintf(stderr, "read fault shim: %s: %s\n", what, path);
    std::_Exit(125);
  }

  bool active_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::mutex mutex_;
  sx::bench::ReadFaults faults_;
};

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto next = Next<ReadFunction>("read");
  const int savedErrno = errno;
  const off_t at = lseek(fd, 0, SEEK_CUR);  // fails (-1) on pipes and terminals: not the image
  errno = savedErrno;
  if (at >= 0 && Shim::Instance().Fails(fd, at, size)) {
    errno = EIO;
    return -1;
  }
  return next(fd, buffer, size);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<PreadFunction>("pread");
  if (Shim::Instance().Fails(fd, offset, size)) {
    errno = EIO;
    return -1;
  }
  return next(fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<PreadFunction>("pread64");
  if (Shim::Instance().Fails(fd, offset, size)) {
    errno = EIO;
    return -1;
  }
  return next(fd, buffer, size, offset);
}
