#pragma once
// A Platform for disk-layer tests: a virtual clock that moves only by the device time charged
// to it, queued MessageBox answers (a box with none queued answers with its first button and is
// counted as unexpected), and a record of every box shown.
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sx::testing {

class FakePlatform final : public platform::Platform {
 public:
  struct Shown {
    std::string text, title;
    platform::MessageIcon icon;
    platform::MessageButtons buttons;
  };

  // Runs when a message box is shown, before it is answered.
  std::function<void()> onMessage;

  void QueueAnswer(platform::MessageResult answer) { answers_.push_back(answer); }
  const std::vector<Shown>& Messages() const { return shown_; }
  int UnexpectedMessages() const { return unexpected_; }

  double ClockMs() const { return clockMs_; }
  double DeviceTimeMs() const { return deviceMs_; }
  int RealRequests() const { return realRequests_; }
  void Advance(double ms) { clockMs_ += ms; }
  void SetClock(double ms) { clockMs_ = ms; }

  std::unique_ptr<platform::Window> CreateWindow(platform::WindowHandler&, int, int) override {
    return nullptr;
  }
  void StartTimer(int, int, platform::TimerCallback) override {}
  void StopTimer(int) override {}
  bool TimerRunning(int) const override { return false; }
  void Yield() override {}
  int Run() override { return 0; }
  void Quit(int) override {}
  std::uint32_t TickCount() const override;
  platform::LocalTime LocalNow() const override { return {}; }
  void SpendDeviceTime(double ms) override;
  void NoteRealDeviceRequest() override;
  platform::MessageResult MessageBox(const std::string& text, const std::string& title,
                                     platform::MessageIcon icon,
                                     platform::MessageButtons buttons) override;
  std::optional<std::string> InputText(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  void OpenHelp() override {}
  double Random() override { return 0.0; }
  Point CursorPos() const override { return {}; }
  Point ClientToScreen(const platform::Window&, Point client) const override { return client; }

 private:
  double clockMs_ = 0.0;
  double deviceMs_ = 0.0;
  int realRequests_ = 0;
  std::deque<platform::MessageResult> answers_;
  std::vector<Shown> shown_;
  int unexpected_ = 0;
};

}  // namespace sx::testing
