// The script parser over arbitrary text. A refused script names a line of the text and a
// reason and yields no commands; an accepted one has its commands in line order, values in
// their ranges, nothing after close, and prints back to a script that parses to the same
// commands.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/script.h"
#include "support.h"

namespace {

using sx::script::Command;
using sx::script::Op;

// CheckCommand accepts x and y from -100000 to 100000, both ends included.
constexpr int kMaxCoordinate = 100000;
// A year of 365 days, 31,536,000,000 ms. That overflows 32 bits, so the leading 1000LL makes the
// whole product 64-bit.
constexpr std::int64_t kMaxMs = 1000LL * 60 * 60 * 24 * 365;

// Inverts KeyCodeFromName by trying each listed name until one gives this code. A code that none
// of them gives is printed as the single character with that value.
std::string KeyName(int code) {
  static const char* kNames[] = {"Left", "Right", "Up", "Down", "Return", "Escape", "Space"};
  for (const char* name : kNames)
    if (sx::script::KeyCodeFromName(name) == code) return name;
  return std::string(1, static_cast<char>(code));
}

// The button is written only when it is the right one: x 10, y 20 with right set gives "press 10
// 20 right", without it "press 10 20".
std::string Pointer(const char* name, const Command& c) {
  return std::string(name) + " " + std::to_string(c.x) + " " + std::to_string(c.y) +
         (c.right ? " right" : "");
}

std::string PrintCommand(const Command& c) {
  switch (c.op) {
    case Op::Wait:
      return "wait " + std::to_string(c.ms);
    case Op::WaitIdle:
      return "waitidle " + std::to_string(c.ms);
    case Op::Move:
      return "move " + std::to_string(c.x) + " " + std::to_string(c.y);
    case Op::Press:
      return Pointer("press", c);
    case Op::Release:
      return Pointer("release", c);
    case Op::Click:
      return Pointer("click", c);
    case Op::KeyDown:
      return "keydown " + KeyName(c.keyCode);
    case Op::KeyUp:
      return "keyup " + KeyName(c.keyCode);
    case Op::Key:
      return "key " + KeyName(c.keyCode);
    case Op::Answer:
      return "answer " + c.text;
    case Op::Input:
      return "input " + c.text;
    case Op::InputCancel:
      return "input-cancel";
    case Op::Disk:
      // The file is optional here, and an empty one leaves no trailing space.
      return "disk " + c.text + (c.file.empty() ? "" : " " + c.file);
    case Op::Screenshot:
      return std::string("screenshot ") + (c.about ? "about " : "") + c.file;
    case Op::Dump:
      return "dump " + c.file;
    case Op::Close:
      return "close";
    case Op::AutoAnswer:
      return c.on ? "autoanswer on" : "autoanswer off";
  }
  // Every case above returns, so only an op value outside the list gets here. Fail does not
  // return, so no result is needed after it.
  sx::fuzz::Fail(__FILE__, __LINE__, "unknown command");
}

// Leaves out the line number, because the printed script numbers its commands afresh.
bool Same(const Command& a, const Command& b) {
  return a.op == b.op && a.ms == b.ms && a.x == b.x && a.y == b.y && a.right == b.right &&
         a.keyCode == b.keyCode && a.text == b.text && a.file == b.file && a.about == b.about &&
         a.on == b.on;
}

void CheckCommand(const Command& c) {
  switch (c.op) {
    case Op::Wait:
    case Op::WaitIdle:
      SX_FUZZ_CHECK(c.ms >= 0 && c.ms <= kMaxMs);
      break;
    case Op::Move:
    case Op::Press:
    case Op::Release:
    case Op::Click:
      SX_FUZZ_CHECK(c.x >= -kMaxCoordinate && c.x <= kMaxCoordinate);
      SX_FUZZ_CHECK(c.y >= -kMaxCoordinate && c.y <= kMaxCoordinate);
      break;
    case Op::KeyDown:
    case Op::KeyUp:
    case Op::Key:
      SX_FUZZ_CHECK(c.keyCode != 0 && KeyName(c.keyCode).size() >= 1);
      break;
    case Op::Disk:
      SX_FUZZ_CHECK(!c.text.empty());
      break;
    case Op::Screenshot:
    case Op::Dump:
      SX_FUZZ_CHECK(!c.file.empty());
      break;
    // The remaining ops have no range to keep; an Answer or Input with empty text passes.
    default:
      break;
  }
  // Holds for every op: a newline inside the text would split the printed command over two lines
  // and spoil the second parse.
  SX_FUZZ_CHECK(c.text.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  const sx::script::ParseResult result = sx::script::ParseScript(text);
  if (result.error) {
    SX_FUZZ_CHECK(result.error->line >= 1 && result.error->line <= lines);
    SX_FUZZ_CHECK(!result.error->message.empty());
    SX_FUZZ_CHECK(result.commands.empty());
    return 0;
  }
  std::string printed;
  int previousLine = 0;
  for (std::size_t i = 0; i < result.commands.size(); ++i) {
    const Command& c = result.commands[i];
    // Strictly rising from 0, so the first line is at least 1 and no two commands share a line;
    // gaps are allowed.
    SX_FUZZ_CHECK(c.line > previousLine && c.line <= lines);
    previousLine = c.line;
    SX_FUZZ_CHECK(c.op != Op::Close || i + 1 == result.commands.size());
    CheckCommand(c);
    printed += PrintCommand(c) + "\n";
  }
  const sx::script::ParseResult again = sx::script::ParseScript(printed);
  SX_FUZZ_CHECK(!again.error);
  // Must come before the loop, which uses indexes of the second list on the first.
  SX_FUZZ_CHECK(again.commands.size() == result.commands.size());
  for (std::size_t i = 0; i < again.commands.size(); ++i) {
    SX_FUZZ_CHECK(Same(again.commands[i], result.commands[i]));
    SX_FUZZ_CHECK(again.commands[i].line == static_cast<int>(i) + 1);
  }
  return 0;
}
