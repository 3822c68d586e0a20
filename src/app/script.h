#pragma once
// Scripted sessions: the command language of --script, parsed whole before anything runs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sx::script {

enum class Op {
  Wait,
  WaitIdle,
  Move,
  Press,
  Release,
  Click,
  KeyDown,
  KeyUp,
  Key,
  Answer,
  Input,
  InputCancel,
  Disk,
  Screenshot,
  Dump,
  Close,
  AutoAnswer,
};

struct Command {
  Op op = Op::Wait;
  int line = 0;
  std::int64_t ms = 0;  // wait, waitidle
  int x = 0, y = 0;     // pointer commands
  bool right = false;   // pointer commands: the right button
  int keyCode = 0;      // key commands
  std::string text;     // answer button, input text, disk action, file names
  std::string file;     // disk change FILE, screenshot FILE, dump FILE
  bool about = false;   // screenshot about
  bool on = false;      // autoanswer
};

struct ParseError {
  int line = 0;
  std::string message;
};

struct ParseResult {
  std::vector<Command> commands;
  std::optional<ParseError> error;
};

// Default limit of waitidle, in virtual milliseconds.
constexpr std::int64_t kDefaultWaitIdleMs = 600000;

ParseResult ParseScript(const std::string& text);
// Key names of the language: Left Right Up Down Return Escape Space or one letter; 0 if unknown.
int KeyCodeFromName(const std::string& name);

}  // namespace sx::script
