#pragma once
// A Platform for disk-layer tests: a virtual clock that moves only by the device time charged
// to it, queued MessageBox answers (a box with none queued answers with its first button and is
// counted as unexpected), and a record of every box shown.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/stub_platform.h"

namespace sx::testing {

class FakePlatform final : public StubPlatform {
 public:
  using Shown = ShownDialog;

  // Runs when a message box is shown, before it is answered.
  std::function<void()> onMessage;

  void QueueAnswer(platform::MessageResult answer) { answers_.Queue(answer); }
  const std::vector<Shown>& Messages() const { return answers_.Shown(); }
  int UnexpectedMessages() const { return answers_.Unanswered(); }

  double ClockMs() const { return clockMs_; }
  double DeviceTimeMs() const { return deviceMs_; }
  int RealRequests() const { return realRequests_; }
  void Advance(double ms) { clockMs_ += ms; }
  void SetClock(double ms) { clockMs_ = ms; }

  std::uint32_t TickCount() const override;
  void SpendDeviceTime(double ms) override;
  void NoteRealDeviceRequest() override;
  platform::MessageResult MessageBox(const std::string& text, const std::string& title,
                                     platform::MessageIcon icon,
                                     platform::MessageButtons buttons) override {
    return answers_.Answer(text, title, icon, buttons, onMessage);
  }

 private:
  double clockMs_ = 0.0;
  double deviceMs_ = 0.0;
  int realRequests_ = 0;
  QueuedAnswers answers_;
};

}  // namespace sx::testing
