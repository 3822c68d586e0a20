#pragma once
// Runs the real sectorix binary (built with the tests) and collects what it printed.
#include <string>
#include <vector>

namespace sx::testing {

struct RunResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs sectorix with `args` in `workDir` (no shell involved).
RunResult RunSectorix(const std::vector<std::string>& args, const std::string& workDir);
// The same with the environment `environment` ("NAME=value" entries) instead of this process's.
RunResult RunSectorix(const std::vector<std::string>& args, const std::string& workDir,
                      const std::vector<std::string>& environment);
// This process's environment without the variables `names`.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

// The user and group a root test runs as when file permissions must count (nobody).
constexpr int kUnprivilegedId = 65534;
// Same as RunSectorix, but as user and group kUnprivilegedId when the tests run as root, so
// that file modes are enforced; `workDir` and the files the run needs must be open to it.
RunResult RunSectorixUnprivileged(const std::vector<std::string>& args, const std::string& workDir);

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

// The value of `Name value` line `name` of a state dump, or "<missing>".
std::string DumpField(const std::string& dump, const std::string& name);

}  // namespace sx::testing
