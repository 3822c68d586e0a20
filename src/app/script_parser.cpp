/*
 * Parses a whole script into commands before any of it runs. Each line loses its comment, is split
 * into words and is matched on the first word, which decides how many arguments are allowed and
 * which fields of the command are filled. The first bad line ends the parse with its number and a
 * message, and no commands are returned.
 */
#include <cctype>
#include <charconv>
#include <sstream>

#include "app/script.h"
#include "platform/platform.h"
#include "util/text_file.h"

namespace sx::script {

namespace {

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  // The stream skips any run of white space, so tabs, repeated blanks and the carriage return of a
  // CRLF line end never become part of a word.
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

bool ParseInt(const std::string& s, std::int64_t& out, std::int64_t min, std::int64_t max) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  // The whole word must be a number: "12ms" fails because ptr stops before the end, and from_chars
  // accepts no plus sign. A value outside min and max is still stored in out, so callers use it
  // only on success.
  return ec == std::errc() && ptr == end && out >= min && out <= max;
}

// The rest of the line after the first `words` words (for input TEXT), blanks kept inside.
std::string RestAfterWords(const std::string& line, int words) {
  std::size_t i = 0;
  for (int w = 0; w < words; ++w) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
  }
  // Just one blank is dropped, so further leading blanks belong to the text: "input", three blanks
  // and "a b" give "a b" with two blanks before it. Trailing blanks are lost below, along with a
  // carriage return.
  if (i < line.size()) ++i;  // the one separating blank
  std::string rest = line.substr(std::min(i, line.size()));
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
    rest.pop_back();
  return rest;
}

constexpr std::int64_t kMaxCoordinate = 100000;
// One year, 31536000000 ms, which does not fit in 32 bits; the LL makes the product 64-bit from
// the first factor.
constexpr std::int64_t kMaxMs = 1000LL * 60 * 60 * 24 * 365;

}  // namespace

// The names are case-sensitive, but a single letter is not: "a" and "A" both give the code of the
// capital.
int KeyCodeFromName(const std::string& name) {
  namespace key = platform::key;
  if (name == "Left") return key::kLeft;
  if (name == "Right") return key::kRight;
  if (name == "Up") return key::kUp;
  if (name == "Down") return key::kDown;
  if (name == "Return") return key::kReturn;
  if (name == "Escape") return key::kEscape;
  if (name == "Space") return key::kSpace;
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::toupper(static_cast<unsigned char>(name[0]));
  return 0;
}

ParseResult ParseScript(const std::string& text) {
  ParseResult result;
  // A byte order mark left in place would stick to the first word and make it an unknown command.
  std::istringstream in(std::string(util::WithoutByteOrderMark(text)));
  std::string raw;
  int lineNo = 0;
  bool closed = false;
  // Clears the commands already parsed, so a script with an error cannot be run in part. The line
  // number is the current one, and blank and comment lines are counted in it.
  auto fail = [&](const std::string& message) {
    result.error = ParseError{lineNo, message};
    result.commands.clear();
    return result;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = raw;
    // A '#' cuts the line even inside a word, so file names cannot contain one. Lines that start
    // with "input " are exempt, as their text may hold it.
    if (auto hash = line.find('#'); hash != std::string::npos && line.rfind("input ", 0) != 0)
      line.resize(hash);
    std::vector<std::string> w = SplitWords(line);
    if (w.empty()) continue;
    // Tested after the blank-line check, so comments and empty lines may still follow close.
    if (closed) return fail("command after close");
    Command c;
    c.line = lineNo;
    const std::string& name = w[0];
    auto needArgs = [&](std::size_t min, std::size_t max) {
      // The limits count arguments without the command word, hence the + 1.
      return w.size() >= min + 1 && w.size() <= max + 1;
    };
    std::int64_t a = 0, b = 0;
    if (name == "wait") {
      if (!needArgs(1, 1) || !ParseInt(w[1], a, 0, kMaxMs)) return fail("wait needs a time in ms");
      c.op = Op::Wait;
      c.ms = a;
    } else if (name == "waitidle") {
      c.op = Op::WaitIdle;
      c.ms = kDefaultWaitIdleMs;
      if (!needArgs(0, 1)) return fail("waitidle takes at most a time in ms");
      if (w.size() == 2) {
        if (!ParseInt(w[1], a, 0, kMaxMs)) return fail("waitidle: bad time '" + w[1] + "'");
        c.ms = a;
      }
    } else if (name == "move" || name == "press" || name == "release" || name == "click") {
      // Only move is held to two arguments, as it has no button; the others may add "right" as a
      // fourth word.
      std::size_t maxArgs = name == "move" ? 2 : 3;
      if (!needArgs(2, maxArgs)) return fail(name + " needs X Y");
      if (!ParseInt(w[1], a, -kMaxCoordinate, kMaxCoordinate) ||
          !ParseInt(w[2], b, -kMaxCoordinate, kMaxCoordinate))
        return fail(name + ": bad coordinate");
      c.x = static_cast<int>(a);
      c.y = static_cast<int>(b);
      if (w.size() == 4) {
        if (w[3] != "right") return fail(name + ": unknown button '" + w[3] + "'");
        c.right = true;
      }
      c.op = name == "move"      ? Op::Move
             : name == "press"   ? Op::Press
             : name == "release" ? Op::Release
                                 : Op::Click;
    } else if (name == "keydown" || name == "keyup" || name == "key") {
      if (!needArgs(1, 1)) return fail(name + " needs a key");
      c.keyCode = KeyCodeFromName(w[1]);
      if (c.keyCode == 0) return fail(name + ": unknown key '" + w[1] + "'");
      c.op = name == "keydown" ? Op::KeyDown : name == "keyup" ? Op::KeyUp : Op::Key;
    } else if (name == "answer") {
      static const char* kButtons[] = {"Abort", "Retry", "Ignore", "OK", "Cancel", "Yes", "No"};
      if (!needArgs(1, 1)) return fail("answer needs a button");
      bool known = false;
      for (const char* k : kButtons)
        known = known || w[1] == k;
      if (!known) return fail("answer: unknown button '" + w[1] + "'");
      c.op = Op::Answer;
      c.text = w[1];
    } else if (name == "input") {
      c.op = Op::Input;
      // Taken from the raw line, since splitting into words would lose the inner blanks. Nothing
      // after the command is accepted too and gives an empty text.
      c.text = RestAfterWords(raw, 1);
    } else if (name == "input-cancel") {
      if (!needArgs(0, 0)) return fail("input-cancel takes no argument");
      c.op = Op::InputCancel;
    } else if (name == "disk") {
      c.op = Op::Disk;
      if (needArgs(1, 1) &&
          (w[1] == "eject" || w[1] == "insert" || w[1] == "protect" || w[1] == "unprotect")) {
        c.text = w[1];
      } else if (needArgs(2, 2) && w[1] == "change") {
        c.text = w[1];
        c.file = w[2];
      } else {
        return fail("disk needs eject, insert, protect, unprotect or change FILE");
      }
    } else if (name == "screenshot") {
      c.op = Op::Screenshot;
      // With a single argument that word is the file, even if it is "about"; the About box is
      // meant only when a file name follows.
      if (needArgs(1, 1)) {
        c.file = w[1];
      } else if (needArgs(2, 2) && w[1] == "about") {
        c.about = true;
        c.file = w[2];
      } else {
        return fail("screenshot needs [about] FILE");
      }
    } else if (name == "dump") {
      if (!needArgs(1, 1)) return fail("dump needs a file");
      c.op = Op::Dump;
      c.file = w[1];
    } else if (name == "close") {
      if (!needArgs(0, 0)) return fail("close takes no argument");
      c.op = Op::Close;
      closed = true;
    } else if (name == "autoanswer") {
      if (!needArgs(1, 1) || (w[1] != "on" && w[1] != "off"))
        return fail("autoanswer needs on or off");
      c.op = Op::AutoAnswer;
      c.on = w[1] == "on";
    } else {
      return fail("unknown command '" + name + "'");
    }
    result.commands.push_back(c);
  }
  return result;
}

}  // namespace sx::script
