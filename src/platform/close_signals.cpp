/*
 * Blocks SIGINT and SIGTERM and reads them from a non-blocking descriptor instead, undoing both
 * when the object goes.
 */
#include "platform/close_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace sx::platform {

static sigset_t CloseSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

CloseSignals::CloseSignals() {
  sigset_t set = CloseSignalSet();
  // Blocking comes first: an unblocked signal would take its normal action instead of waiting for
  // the descriptor.
  sigprocmask(SIG_BLOCK, &set, nullptr);
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

CloseSignals::~CloseSignals() {
  if (fd_ >= 0) close(fd_);
  sigset_t set = CloseSignalSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool CloseSignals::TakePending() {
  if (fd_ < 0) return false;
  signalfd_siginfo info;
  bool any = false;
  // The read fails once nothing is pending, which ends the loop.
  while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
    any = true;
  return any;
}

}  // namespace sx::platform
