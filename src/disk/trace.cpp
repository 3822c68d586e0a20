/*
 * Turns device requests into text lines and writes them to a file that the writer owns.
 */
#include "disk/trace.h"

#include <cinttypes>

namespace sx::disk {

std::string FormatTraceLine(const TraceLine& line) {
  char text[96];
  // The mask keeps the function to two hex digits; without it a negative value would print eight.
  std::snprintf(text, sizeof text, "%" PRIu32 " %02x %d %d %d %d %02x", line.tick,
                static_cast<unsigned>(line.function & 0xFF), line.count, line.track, line.head,
                line.sector, static_cast<unsigned>(ToNumber(line.status)));
  return text;
}

bool TraceWriter::Open(const std::string& path) {
  file_.reset(std::fopen(path.c_str(), "w"));
  return file_ != nullptr;
}

void TraceWriter::Write(const TraceLine& line) {
  if (!file_) return;
  std::string text = FormatTraceLine(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), file_.get());
  // Flushed per line, so that no line waits in the stdio buffer if the program dies.
  std::fflush(file_.get());
}

void TraceWriter::Close() {
  file_.reset();
}

}  // namespace sx::disk
