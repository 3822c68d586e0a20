#pragma once
// The standard error of a terminal command, kept as it is written: every message still goes
// out at once, and the report takes the last one as the reason a command was refused or failed.
#include <cstdio>
#include <string>

namespace sx::batch {

class MessageLog {
 public:
  explicit MessageLog(std::FILE* to);
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // The stream to write messages to: unbuffered, each write passed on to `to` as it comes.
  std::FILE* Stream() const { return stream_; }
  // The last message, without its "sectorix: " and its line end: from the last line that
  // starts with "sectorix: " to the end (the lines of advice after it included). Empty when
  // none was written.
  std::string LastMessage() const;

 private:
  static ssize_t Write(void* self, const char* bytes, std::size_t size);

  std::FILE* to_;
  std::FILE* stream_;
  std::string text_;
};

}  // namespace sx::batch
