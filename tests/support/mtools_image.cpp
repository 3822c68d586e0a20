/*
 * Gives a test a disk image path in a temporary directory of its own and works on that image with
 * mtools run through the shell. The constructor makes only the directory, so a command has to
 * create the image before the other methods can use it. Files go in through mcopy, and the
 * contents come back as raw bytes, parsed listings or extracted copies. The directory and
 * everything in it go away with the object.
 */
#include "support/mtools_image.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace sx::testing {
namespace {

// Each search starts again at the beginning, so `value` must not contain `key`, or the loop would
// never end.
std::string Substitute(std::string command, const std::string& key, const std::string& value) {
  for (std::size_t at; (at = command.find(key)) != std::string::npos;)
    command.replace(at, key.size(), value);
  return command;
}

// A single quote inside closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

ToolRun RunShell(const std::string& command) {
  ToolRun run;
  const std::string full = "PATH=$PATH:/usr/sbin:/sbin MTOOLS_SKIP_CHECK=1 " + command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  // Reads up to the end before pclose, so the command is not cut off while it still has output to
  // write.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    run.output.append(chunk, n);
  const int status = pclose(pipe);
  // A shell ended by a signal has no exit code and is reported as -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool ToolsInstalled(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools)
    if (RunShell("command -v " + tool + " >/dev/null").exitCode != 0) return false;
  return true;
}

MtoolsImage::MtoolsImage() {
  // Null outside a running test, so an image must be created within one.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "_" + test->name();
  // Names of parameterized tests contain slashes, which would otherwise split the directory name
  // into several path levels.
  for (char& c : name)
    if (c == '/') c = '_';
  // A directory of its own for every image, also for two images of one test.
  std::string dir =
      (std::filesystem::temp_directory_path() / ("mtools_" + name + "_XXXXXX")).string();
  // mkdtemp writes the unique name over the X's in place, so `dir` is copied to dir_ only
  // afterwards.
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("cannot make " + dir);
  dir_ = dir;
  image_ = (dir_ / "disk.img").string();
}

MtoolsImage::~MtoolsImage() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool MtoolsImage::Run(const std::string& command, std::string* error) {
  // The paths are quoted here, so a command writes {IMG} and {DIR} without quotes of its own.
  const ToolRun run =
      RunShell(Substitute(Substitute(command, "{IMG}", Quoted(image_)), "{DIR}", Quoted(dir_)));
  if (run.exitCode != 0 && error) *error = command + ": " + run.output;
  return run.exitCode == 0;
}

bool MtoolsImage::Put(const std::string& target, std::size_t size, int seed) {
  const std::filesystem::path source = dir_ / "put.bin";
  std::string bytes(size, '\0');
  // The i / 512 term shifts the pattern from sector to sector: with seed 1, byte 0 is 31, byte 1
  // is 38 and byte 512 is 102.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = char((i * 7 + i / 512 + seed * 31) % 251);
  // The temporary stream closes at the end of this statement, so the whole file is written before
  // mcopy reads it.
  std::ofstream(source, std::ios::binary) << bytes;
  return RunShell("mcopy -i " + Quoted(image_) + " " + Quoted(source.string()) + " " +
                  Quoted(target))
             .exitCode == 0;
}

std::vector<std::uint8_t> MtoolsImage::Bytes() const {
  return ReadWholeFile(image_);
}

std::vector<std::string> MtoolsImage::ListedPaths(std::vector<std::string>* directories) {
  std::vector<std::string> paths;
  std::stringstream lines(RunShell("mdir -/ -b -a -i " + Quoted(image_) + " ::").output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("::/", 0) != 0) continue;
    // Drops the "::" but keeps the slash: "::/SUB/A.TXT" becomes "/SUB/A.TXT".
    std::string path = line.substr(2);
    // A directory loses its closing slash and goes into both lists.
    if (path.size() > 1 && path.back() == '/') {
      path.pop_back();
      if (directories) directories->push_back(path);
    }
    paths.push_back(path);
  }
  return paths;
}

std::map<std::string, std::vector<std::uint8_t>> MtoolsImage::ExtractedFiles() {
  const std::filesystem::path out = dir_ / "extracted";
  // Clears what an earlier call extracted, so files since deleted from the image do not show up
  // again.
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  std::map<std::string, std::vector<std::uint8_t>> files;
  if (RunShell("mcopy -s -n -m -i " + Quoted(image_) + " '::*' " + Quoted(out.string())).exitCode !=
      0)
    return files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(out))
    if (item.is_regular_file()) {
      // The leading slash makes the keys match the form of ListedPaths.
      std::string name = "/";
      name += std::filesystem::relative(item.path(), out).string();
      files[name] = ReadWholeFile(item.path());
    }
  return files;
}

std::vector<int> MtoolsImage::Clusters(const std::string& path) {
  // mshowfat prints runs such as "<4> <47-85>" after the file's name.
  const std::string output =
      RunShell("mshowfat -i " + Quoted(image_) + " " + Quoted("::" + path)).output;
  std::vector<int> clusters;
  static const std::regex run("<([0-9]+)(-([0-9]+))?>");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), run);
       it != std::sregex_iterator(); ++it) {
    const int first = std::stoi((*it)[1]);
    // A single cluster such as "<4>" has no third group and is a run of one; "<47-85>" adds 39
    // clusters.
    const int last = (*it)[3].matched ? std::stoi((*it)[3]) : first;
    for (int c = first; c <= last; ++c)
      clusters.push_back(c);
  }
  return clusters;
}

std::set<int> Listed(const std::string& map, char status) {
  // `map` goes into the command unquoted, so its path must need no quoting.
  const ToolRun run = RunShell(std::string("ddrescuelog -b512 -l") + status + " " + map);
  std::set<int> sectors;
  std::istringstream lines(run.output);
  // Blocks count from 0 and sectors from 1, so block 0 becomes sector 1. Reading stops at the
  // first text that is not a number, so an error message alone gives an empty set.
  for (long block; lines >> block;)
    sectors.insert(static_cast<int>(block) + 1);
  return sectors;
}

}  // namespace sx::testing
