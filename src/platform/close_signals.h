#pragma once
// SIGINT and SIGTERM as an event: while a CloseSignals object lives, both signals are blocked
// for the process and arrive through a signalfd that the event loop watches, so they take the
// close button's path on the program's own thread.
namespace sx::platform {

class CloseSignals {
 public:
  CloseSignals();
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  int Fd() const { return fd_; }
  // True once for every signal received since the last call; never blocks.
  bool TakePending();

 private:
  int fd_ = -1;
};

}  // namespace sx::platform
