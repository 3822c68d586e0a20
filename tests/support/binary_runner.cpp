/*
 * Starts the program as a child process and hands back its exit code and output. The Run functions
 * only put together the argument list; Spawn does the work, sending both output streams to files
 * in the working directory and reading them once the child has ended. TempDir supplies such a
 * directory, and DumpField picks one value out of printed text.
 */
#include "support/binary_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace sx::testing {

namespace {

// A file that cannot be opened reads as an empty string, so Spawn needs no special case when the
// child never started.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

namespace {

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    environment.emplace_back(*entry);
  return environment;
}

// Runs argv[0] (searched in PATH) with stdin from /dev/null and stdout, stderr collected, in
// the environment `envStore` ("NAME=value" entries).
RunResult Spawn(std::vector<std::string> argvStore, const std::string& workDir,
                std::vector<std::string> envStore = CurrentEnvironment()) {
  // envp and argv point into the strings of the two by-value parameters, so those vectors must not
  // change until the spawn is done. Both lists end with a null pointer, which is how the child
  // finds their end.
  std::vector<char*> envp;
  for (std::string& e : envStore)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string outPath = workDir + "/.stdout", errPath = workDir + "/.stderr";
  std::vector<char*> argv;
  for (std::string& a : argvStore)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // File actions run in the order they were added. The outputs are opened before the directory
  // changes, so a relative workDir still names the same files here and in ReadAll below.
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid = 0;
  RunResult result;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 3 gives 3; death by signal 11 gives 128 + 11 = 139, as a shell reports it. If
    // the spawn itself fails, exitCode keeps its -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  // The capture files go away so that a test listing workDir sees only what the run left. A file
  // that does not exist is no error for remove.
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

}  // namespace

RunResult RunSectorix(const std::vector<std::string>& args, const std::string& workDir) {
  std::vector<std::string> argv = {SECTORIX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(std::move(argv), workDir);
}

RunResult RunSectorix(const std::vector<std::string>& args, const std::string& workDir,
                      const std::vector<std::string>& environment) {
  std::vector<std::string> argv = {SECTORIX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(std::move(argv), workDir, environment);
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names) {
  std::vector<std::string> environment;
  for (const std::string& entry : CurrentEnvironment()) {
    bool dropped = false;
    // The "=" belongs to the prefix compared: dropping HOME removes "HOME=/root" but keeps
    // "HOMEPAGE=x".
    for (const std::string& name : names)
      dropped = dropped || entry.rfind(name + "=", 0) == 0;
    if (!dropped) environment.push_back(entry);
  }
  return environment;
}

RunResult RunSectorixUnprivileged(const std::vector<std::string>& args,
                                  const std::string& workDir) {
  std::vector<std::string> argv;
  // Only root can change its ids this way. setpriv replaces itself with the binary, so the exit
  // code is still the binary's own; --clear-groups also drops root's supplementary groups, which
  // could otherwise grant access.
  if (geteuid() == 0)
    argv = {"setpriv", "--reuid=" + std::to_string(kUnprivilegedId),
            "--regid=" + std::to_string(kUnprivilegedId), "--clear-groups"};
  argv.push_back(SECTORIX_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(std::move(argv), workDir);
}

TempDir::TempDir() {
  // mkdtemp writes the name it chose over the six X characters, so pattern holds the real path
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "sectorix-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code does not throw on file system errors, which a destructor must
  // not let out.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << content;
}

std::string TempDir::Read(const std::string& name) const {
  return ReadAll(File(name));
}

std::string DumpField(const std::string& dump, const std::string& name) {
  std::istringstream in(dump);
  // The space is part of the match, so "Track" does not find a line "Track2 5". For "Track 12" the
  // value starts at 5 + 1 and is "12"; the first matching line wins.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
  return "<missing>";
}

}  // namespace sx::testing
