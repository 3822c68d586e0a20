// The examples of docs/scripting.md run as they are written: every fenced `script` block runs
// with the command line of its `# run:` line, after the `faults NAME` blocks have been written
// to their files; its `# expect:` lines must be printed, its `# expect-dump FILE FIELD VALUE`
// lines must hold in the dumps it wrote and its `# expect-line FILE LINE` lines must be lines of
// the files it left. The README's terminal session prints what the README shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/binary_runner.h"

namespace sx::testing {
namespace {

struct Block {
  std::string tag;  // the fence's info string: "script", "faults NAME", ...
  std::string text;
  int line = 0;  // of the opening fence
};

std::vector<Block> FencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream in(markdown);
  std::string line;
  int number = 0;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back({line.substr(3), "", number});
        open = &blocks.back();
      }
      continue;
    }
    if (open) open->text += line + "\n";
  }
  return blocks;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

// The value part of `# KEY rest` lines of a block.
std::vector<std::string> Directives(const std::string& text, const std::string& key) {
  std::vector<std::string> found;
  std::istringstream in(text);
  const std::string prefix = "# " + key + " ";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

TEST(DocsExamples, ScriptingExamplesRunAsWritten) {
  std::ifstream in(std::string(SECTORIX_SOURCE_DIR) + "/docs/scripting.md");
  ASSERT_TRUE(in) << "docs/scripting.md is missing";
  std::stringstream markdown;
  markdown << in.rdbuf();
  const std::vector<Block> blocks = FencedBlocks(markdown.str());
  TempDir dir;
  int scripts = 0;
  for (const Block& b : blocks) {
    const std::vector<std::string> tag = Words(b.tag);
    if (tag.size() == 2 && tag[0] == "faults") dir.Write(tag[1], b.text);
    if (tag.size() != 1 || tag[0] != "script") continue;
    ++scripts;
    const std::vector<std::string> run = Directives(b.text, "run:");
    ASSERT_EQ(run.size(), 1u) << "script block at line " << b.line << " needs one # run: line";
    const std::vector<std::string> args = Words(run[0]);
    // The script file is the argument after --script.
    std::string scriptName;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == "--script") scriptName = args[i + 1];
    ASSERT_FALSE(scriptName.empty()) << "line " << b.line;
    dir.Write(scriptName, b.text);
    RunResult r = RunSectorix(args, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << "example at line " << b.line << "\n" << r.out << r.err;
    for (const std::string& expected : Directives(b.text, "expect:"))
      EXPECT_NE(r.out.find(expected + "\n"), std::string::npos)
          << "example at line " << b.line << " did not print: " << expected << "\n"
          << r.out;
    for (const std::string& expected : Directives(b.text, "expect-dump")) {
      const std::vector<std::string> w = Words(expected);
      ASSERT_GE(w.size(), 3u) << "line " << b.line << ": " << expected;
      std::string value;
      for (std::size_t i = 2; i < w.size(); ++i)
        value += (i > 2 ? " " : "") + w[i];
      EXPECT_EQ(DumpField(dir.Read(w[0]), w[1]), value) << "example at line " << b.line;
    }
    for (const std::string& expected : Directives(b.text, "expect-line")) {
      const std::size_t blank = expected.find(' ');
      ASSERT_NE(blank, std::string::npos) << "line " << b.line << ": " << expected;
      const std::string file = dir.Read(expected.substr(0, blank));
      const std::string line = std::string("\n").append(expected.substr(blank + 1)).append("\n");
      EXPECT_NE(std::string("\n").append(file).find(line), std::string::npos)
          << "example at line " << b.line << ": " << expected << "\n"
          << file;
    }
  }
  EXPECT_GE(scripts, 4) << "the examples were not found";
}

// The README's terminal session: every `$ ` line runs in one shell, in a fresh directory, with
// the built program first on PATH, and prints what the README shows below it. A file the session
// shows with `cat FILE` (the fault plan) is written from what it shows. The elapsed and left
// times of the progress lines and the dates the files were copied on are the run's own and are
// not compared.
TEST(DocsExamples, ReadmeTerminalSessionRunsAsShown) {
  if (std::system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null && "
                  "command -v ddrescuelog >/dev/null && command -v jq >/dev/null") != 0)
    GTEST_SKIP() << "dosfstools, mtools, gddrescue or jq missing";
  std::ifstream in(std::string(SECTORIX_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in) << "README.md is missing";
  std::stringstream markdown;
  markdown << in.rdbuf();
  const Block* session = nullptr;
  const std::vector<Block> blocks = FencedBlocks(markdown.str());
  for (const Block& b : blocks)
    if (b.text.rfind("$ ", 0) == 0 && b.text.find("$ sectorix save") != std::string::npos)
      session = &b;
  ASSERT_NE(session, nullptr) << "the README's terminal session was not found";

  struct Step {
    std::string command;
    std::string shown;  // the lines below it
  };
  std::vector<Step> steps;
  std::istringstream lines(session->text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("$ ", 0) == 0)
      steps.push_back({line.substr(2), ""});
    else if (!steps.empty())
      steps.back().shown += line + "\n";
  }
  ASSERT_GE(steps.size(), 5u);

  TempDir dir;
  // Each command's output follows a marker line; the status of the command before a marker is
  // kept for the `echo $?` after it.
  std::string script = "exec 2>&1\n";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::vector<std::string> words = Words(steps[i].command);
    if (words.size() == 2 && words[0] == "cat") dir.Write(words[1], steps[i].shown);
    script += "s=$?; printf '\\036step %s\\n' " + std::to_string(i) + "; (exit $s); " +
              steps[i].command + "\n";
  }
  dir.Write("session.sh", script);
  const std::string bin = std::filesystem::path(SECTORIX_BINARY).parent_path().string();
  const std::string run = "cd '" + dir.Path() + "' && PATH='" + bin +
                          "':\"$PATH\" bash session.sh > session.out 2>&1 < /dev/null";
  ASSERT_EQ(std::system(run.c_str()), 0) << run;
  const std::string out = dir.Read("session.out");

  static const std::regex kTimes(R"(elapsed \d\d:\d\d:\d\d  left \d\d:\d\d:\d\d)");
  static const std::regex kDates(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  auto untimed = [](const std::string& text) {
    return std::regex_replace(std::regex_replace(text, kTimes, "elapsed -  left -"), kDates,
                              "YYYY-MM-DD HH:MM:SS");
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string marker = "\036step " + std::to_string(i) + "\n";
    const std::size_t start = out.find(marker);
    ASSERT_NE(start, std::string::npos) << "no output of: " << steps[i].command << "\n" << out;
    const std::size_t from = start + marker.size();
    const std::size_t next = out.find('\036', from);
    const std::string printed = out.substr(from, next == std::string::npos ? next : next - from);
    EXPECT_EQ(untimed(printed), untimed(steps[i].shown)) << "$ " << steps[i].command;
  }
}

// Every option a terminal command takes (as its own --help lists it) is in the program's --help
// and in the man page, so that neither falls behind when an option is added.
TEST(DocsExamples, EveryCommandsOptionsAreInTheHelpAndTheManPage) {
  std::ifstream in(std::string(SECTORIX_SOURCE_DIR) + "/docs/sectorix.1");
  ASSERT_TRUE(in) << "docs/sectorix.1 is missing";
  std::stringstream manual;
  manual << in.rdbuf();
  const std::string man = manual.str();
  const std::string help = RunSectorix({"--help"}, ".").out;
  static const std::regex kLongOption(R"(--[a-z][a-z-]+)");
  for (const char* command : {"scan", "save", "load", "format", "files", "map", "merge"}) {
    const std::string own = RunSectorix({command, "--help"}, ".").out;
    EXPECT_NE(man.find(std::string(".B sectorix ") + command), std::string::npos) << command;
    int options = 0;
    for (std::sregex_iterator m(own.begin(), own.end(), kLongOption), end; m != end; ++m) {
      const std::string option = m->str();
      ++options;
      EXPECT_NE(help.find(option), std::string::npos) << command << " " << option;
      EXPECT_NE(man.find(std::regex_replace(option, std::regex("-"), "\\-")), std::string::npos)
          << command << " " << option << " is not in the man page";
    }
    EXPECT_GE(options, 3) << command << " --help lists no options:\n" << own;
  }
}

}  // namespace
}  // namespace sx::testing
