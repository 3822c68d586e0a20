/*
 * Reads a file in chunks into one string, or returns a FileError carrying the system's reason. The
 * descriptor closes itself on every return path. ReadTextFile keeps a byte-order mark;
 * WithoutByteOrderMark is a separate step, and its view points into the caller's text, which must
 * outlive it.
 */
#include "util/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/file_descriptor.h"

namespace sx::util {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

FileError Refusal(const std::string& path, const char* reason) {
  return FileError{"cannot read " + path + ": " + reason};
}

}  // namespace

std::variant<std::string, FileError> ReadTextFile(const std::string& path) {
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) return Refusal(path, std::strerror(errno));
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) return Refusal(path, std::strerror(errno));
  // A directory can be opened read-only, so it is refused here by type.
  if (S_ISDIR(st.st_mode)) return Refusal(path, std::strerror(EISDIR));
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd.Get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before it delivered data, so try again.
      if (errno == EINTR) continue;
      return Refusal(path, std::strerror(errno));
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  // substr stops at the end of a shorter text, which then simply does not match.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  return text;
}

}  // namespace sx::util
