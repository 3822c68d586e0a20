#pragma once
// SIGINT, SIGTERM and SIGHUP as a value the terminal commands poll: while a StopSignals object
// lives, the three signals are blocked and arrive through a signalfd, so an operation stops at
// its next yield as STOP stops it and the command exits with 128 + the signal's number.
namespace sx::batch {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first signal received so far (0: none); never blocks.
  int Received();

 private:
  int fd_ = -1;
  int received_ = 0;
};

}  // namespace sx::batch
