#pragma once
// The engine's host in the terminal commands: the real clock (a simulated drive's time waited
// out at its speed factor), no timers, and no question box that waits. Each question takes the
// answer the command line gave or the safe one, and the question and its answer are printed.
// The yield notices SIGINT, SIGTERM and SIGHUP and stops the operation as STOP does.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/stop_signals.h"
#include "app/terminal_clock.h"
#include "engine/host.h"

namespace sx::batch {

// How the questions are answered.
struct DialogPolicy {
  bool ignoreErrors = false;  // "Error Reading Disk": Ignore instead of Abort
  bool yes = false;           // questions before writing over data: OK instead of Cancel
};

class TerminalHost final : public engine::Host {
 public:
  TerminalHost(double speed, DialogPolicy policy, std::FILE* messages);

  // Called at the first yield after a stop signal (the operation is to stop as STOP stops it).
  void SetStopHandler(std::function<void()> onStop) { onStop_ = std::move(onStop); }
  // Called before each message is printed (the progress line makes way for it).
  void SetBeforeMessage(std::function<void()> beforeMessage) {
    beforeMessage_ = std::move(beforeMessage);
  }
  // The stop signal received (0: none).
  int StopSignal() { return signals_.Received(); }
  // The flag that would have answered a refused question ("--yes"); empty when none was refused.
  const std::string& RefusedFlag() const { return refusedFlag_; }
  // A message starting with `text` was shown.
  bool WarningShown(const std::string& text) const;
  // "Error Reading Disk" was answered Abort.
  bool Aborted() const { return aborted_; }
  const TerminalClock& Clock() const { return clock_; }

  // Host (no command runs the EDIT mode, the one user of timers)
  void Yield() override;
  void StartTimer(int, int, engine::TimerCallback) override {}
  void StopTimer(int) override {}
  engine::LocalTime LocalNow() const override;
  engine::MessageResult MessageBox(const std::string& text, const std::string& title,
                                   engine::MessageIcon icon,
                                   engine::MessageButtons buttons) override;

  // DeviceClock
  std::uint32_t TickCount() const override { return clock_.TickCount(); }
  void SpendDeviceTime(double ms) override { clock_.SpendDeviceTime(ms); }
  void NoteRealDeviceRequest() override { clock_.NoteRealDeviceRequest(); }

 private:
  TerminalClock clock_;
  DialogPolicy policy_;
  std::FILE* messages_;
  StopSignals signals_;
  std::function<void()> onStop_;
  std::function<void()> beforeMessage_;
  bool stopDelivered_ = false;
  bool aborted_ = false;
  std::string refusedFlag_;
  std::vector<std::string> shown_;
};

// A message's text on one line: the engine's line breaks become blanks.
std::string OneLine(const std::string& text);

}  // namespace sx::batch
