// The examples of docs/scripting.md run as they are written: every fenced `script` block runs
// with the command line of its `# run:` line, after the `faults NAME` blocks have been written
// to their files; its `# expect:` lines must be printed, its `# expect-dump FILE FIELD VALUE`
// lines must hold in the dumps it wrote and its `# expect-line FILE LINE` lines must be lines of
// the files it left.
#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace
}  // namespace sx::testing
