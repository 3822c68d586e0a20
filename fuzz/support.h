#pragma once
// Shared pieces of the fuzz targets: a property check that stops the run with a report, a
// memory file holding the input (a path the file procedures can open), and a quiet stdout.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sx::fuzz {

// Stops the run (libFuzzer reports it as a crash and keeps the input) when a property fails.
[[noreturn]] void Fail(const char* file, int line, const char* what);

#define SX_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::sx::fuzz::Fail(__FILE__, __LINE__, #condition))

// An anonymous in-memory file (memfd) holding the given bytes; closed by the destructor.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  // A path that opens this file ("/proc/self/fd/N").
  const std::string& Path() const { return path_; }
  // What the file holds now.
  std::vector<std::uint8_t> Contents() const;

 private:
  int fd_ = -1;
  std::string path_;
};

// Sends stdout to /dev/null: the headless platform prints every dialog it answers.
void SilenceStdout();

}  // namespace sx::fuzz
