#pragma once
// Reading a whole file the user wrote (a script, a fault plan): a directory or a file that cannot
// be read is refused with the reason, and a UTF-8 byte-order mark at its start is dropped.
#include <string>
#include <string_view>
#include <variant>

namespace sx::util {

// Why a file could not be read: "cannot read PATH: REASON".
struct FileError {
  std::string message;
};

// The file's bytes, or why it cannot be used.
std::variant<std::string, FileError> ReadTextFile(const std::string& path);

// `text` without a leading UTF-8 byte-order mark (EF BB BF), which some editors write.
std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace sx::util
