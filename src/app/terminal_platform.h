#pragma once
// The platform of the terminal commands: the real clock (a simulated drive's time waited out at
// its speed factor), no windows, no timers, and no dialog that waits. Each question takes the
// answer the command line gave or the safe one, and the question and its answer are printed.
// The yield notices SIGINT, SIGTERM and SIGHUP and stops the operation as STOP does.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/stop_signals.h"
#include "app/terminal_clock.h"
#include "platform/fixed_random.h"
#include "platform/platform.h"

namespace sx::batch {

// How the questions are answered.
struct DialogPolicy {
  bool ignoreErrors = false;  // "Error Reading Disk": Ignore instead of Abort
  bool yes = false;           // questions before writing over data: OK instead of Cancel
};

class TerminalPlatform final : public platform::Platform {
 public:
  TerminalPlatform(double speed, DialogPolicy policy, std::FILE* messages);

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

  // Platform
  std::unique_ptr<platform::Window> CreateWindow(platform::WindowHandler&, int, int) override {
    return nullptr;  // the engine opens no window; nothing here shows one
  }
  void StartTimer(int, int, platform::TimerCallback) override {}
  void StopTimer(int) override {}
  bool TimerRunning(int) const override { return false; }
  void Yield() override;
  int Run() override { return 0; }
  void Quit(int) override {}
  platform::LocalTime LocalNow() const override;
  platform::MessageResult MessageBox(const std::string& text, const std::string& title,
                                     platform::MessageIcon icon,
                                     platform::MessageButtons buttons) override;
  std::optional<std::string> InputText(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  void OpenHelp() override {}
  double Random() override { return random_.Next(); }
  Point CursorPos() const override { return {}; }
  Point ClientToScreen(const platform::Window&, Point client) const override { return client; }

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
  platform::FixedRandom random_;
};

// A message's text on one line: the engine's line breaks become blanks.
std::string OneLine(const std::string& text);

}  // namespace sx::batch
