/*
 * Backs the fuzz targets with files that live only in memory, so code that wants a path can run on
 * raw input bytes. A failed system call on such a file ends the process through the same Fail as a
 * broken property.
 */
#include "support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sx::fuzz {

void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) {
  fd_ = memfd_create("sectorix-fuzz", MFD_CLOEXEC);
  if (fd_ < 0) Fail(__FILE__, __LINE__, "memfd_create");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than asked, so the loop continues from what was done.
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) Fail(__FILE__, __LINE__, "write to the memory file");
    done += static_cast<std::size_t>(n);
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) close(fd_);
}

std::vector<std::uint8_t> MemoryFile::Contents() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) Fail(__FILE__, __LINE__, "fstat of the memory file");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Reads at explicit offsets, since the constructor's writes left the descriptor's own position
    // at the end.
    const ssize_t n =
        pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) Fail(__FILE__, __LINE__, "read from the memory file");
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

void SilenceStdout() {
  // Text still buffered must go out before the descriptor is redirected.
  std::fflush(stdout);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
}

}  // namespace sx::fuzz
