#pragma once
// The device trace (--trace FILE): one line per device request, written when it ends:
// `tick function count track head sector status`, function and status as two lowercase hex
// digits, the rest decimal, e.g. `1200 02 18 5 1 1 00`.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "disk/bios.h"

namespace sx::disk {

struct TraceLine {
  std::uint32_t tick = 0;  // platform TickCount() when the request started
  int function = 0;
  int count = 0;
  int track = 0;
  int head = 0;
  int sector = 0;
  Status status = Status::kOk;
};

std::string FormatTraceLine(const TraceLine& line);  // without the line feed

class TraceWriter {
 public:
  // Creates (truncates) the file; false when it cannot be written.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Writes and flushes one line; does nothing while no file is open.
  void Write(const TraceLine& line);
  void Close();

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace sx::disk
