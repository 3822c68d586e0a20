#pragma once
// The real binary as a running process the test can meet in the middle of its work: a script
// command that writes to a named pipe blocks the program until the test reads it, so the test
// knows where the program is when it sends a signal.
#include <sys/types.h>
#include <string>
#include <vector>

namespace sx::testing::matrix {

class RunningSectorix {
 public:
  // Starts sectorix with `args` in `workDir`, standard output and error to files there.
  RunningSectorix(const std::vector<std::string>& args, const std::string& workDir);
  ~RunningSectorix();  // kills a process still running
  RunningSectorix(const RunningSectorix&) = delete;
  RunningSectorix& operator=(const RunningSectorix&) = delete;

  bool Started() const { return pid_ > 0; }
  // Reads what the program writes into the named pipe `fifo` up to its end; false when the
  // program ended without opening it.
  bool ReadPipe(const std::string& fifo, std::string& text);
  void Signal(int signal);
  // Waits for the end: the exit code, or 128 + the signal that ended it.
  int Wait();
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
  std::string workDir_;
};

// Makes a named pipe; false on failure.
bool MakeFifo(const std::string& path);

}  // namespace sx::testing::matrix
