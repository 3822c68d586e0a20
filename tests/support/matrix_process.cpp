/*
 * Spawns the sectorix binary with its output sent to files, then lets a test meet it at a named
 * pipe, signal it and collect its exit code. ReadPipe and Wait can both reap the process, and
 * whichever does stores exitCode_. While that is negative and pid_ positive the process counts as
 * running, which Signal, Wait and the destructor check first.
 */
#include "support/matrix_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace sx::testing::matrix {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

RunningSectorix::RunningSectorix(const std::vector<std::string>& args, const std::string& workDir)
    : workDir_(workDir) {
  std::vector<std::string> store = {SECTORIX_BINARY};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers go into the strings of store, so store must be complete before this loop;
  // growing it later could move them.
  for (std::string& a : store)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = workDir + "/.stdout", err = workDir + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // File actions run in the order they were added: the output files open before the change of
  // directory, so a relative workDir still resolves against the test's own directory.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

RunningSectorix::~RunningSectorix() {
  if (pid_ > 0 && exitCode_ < 0) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

bool RunningSectorix::ReadPipe(const std::string& fifo, std::string& text) {
  // The open blocks until the program opens its end; a reader thread keeps the test free to
  // notice a program that ended first (then the test opens the writing end to release it).
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread reader([&] {
    std::string got;
    const int fd = open(fifo.c_str(), O_RDONLY);
    if (fd >= 0) {
      char buf[4096];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
      close(fd);
    }
    std::lock_guard<std::mutex> lock(m);
    text = got;
    done = true;
    cv.notify_one();
  });
  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(m);
    while (!done) {
      if (cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) break;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ended = true;
        // The reader may still be blocked opening the pipe; opening the writing end releases it
        // and closing it gives end of file. Without O_NONBLOCK this open would itself hang if the
        // reader had already finished.
        const int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) close(w);
        cv.wait(lock, [&] { return done; });
      }
    }
  }
  reader.join();
  return !ended;
}

void RunningSectorix::Signal(int signal) {
  if (pid_ > 0 && exitCode_ < 0) kill(pid_, signal);
}

int RunningSectorix::Wait() {
  if (pid_ > 0 && exitCode_ < 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    // An exit status of 3 gives 3; SIGKILL, signal 9, gives 137. The result is stored so that a
    // second call doesn't wait for a pid already reaped.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return exitCode_;
}

std::string RunningSectorix::Out() const {
  return ReadFile(workDir_ + "/.stdout");
}

std::string RunningSectorix::Err() const {
  return ReadFile(workDir_ + "/.stderr");
}

bool MakeFifo(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}

}  // namespace sx::testing::matrix
