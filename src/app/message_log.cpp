#include "app/message_log.h"

#include <sys/types.h>

namespace sx::batch {

namespace {

constexpr std::string_view kPrefix = "sectorix: ";

}  // namespace

MessageLog::MessageLog(std::FILE* to) : to_(to) {
  cookie_io_functions_t functions{};
  functions.write = &MessageLog::Write;
  stream_ = fopencookie(this, "w", functions);
  if (stream_) {
    std::setvbuf(stream_, nullptr, _IONBF, 0);
  } else {
    stream_ = to_;  // messages still go out, only not kept
  }
}

MessageLog::~MessageLog() {
  if (stream_ != to_) std::fclose(stream_);
}

ssize_t MessageLog::Write(void* self, const char* bytes, std::size_t size) {
  auto* log = static_cast<MessageLog*>(self);
  log->text_.append(bytes, size);
  // A terminal that cannot take it loses nothing the report says: the text is kept above.
  std::fwrite(bytes, 1, size, log->to_);
  std::fflush(log->to_);
  return static_cast<ssize_t>(size);
}

std::string MessageLog::LastMessage() const {
  std::size_t start = std::string::npos;
  for (std::size_t at = 0; at < text_.size();) {
    if (text_.compare(at, kPrefix.size(), kPrefix) == 0) start = at;
    const std::size_t end = text_.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (start == std::string::npos) return {};
  std::string message = text_.substr(start + kPrefix.size());
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  return message;
}

}  // namespace sx::batch
