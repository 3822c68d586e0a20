#include "support/fake_platform.h"

#include <cmath>

namespace sx::testing {

std::uint32_t FakePlatform::TickCount() const {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(clockMs_)));
}

void FakePlatform::SpendDeviceTime(double ms) {
  deviceMs_ += ms;
  clockMs_ += ms;
}

void FakePlatform::NoteRealDeviceRequest() {
  ++realRequests_;
  clockMs_ += 1.0;
}

platform::MessageResult FakePlatform::MessageBox(const std::string& text, const std::string& title,
                                                 platform::MessageIcon icon,
                                                 platform::MessageButtons buttons) {
  shown_.push_back({text, title, icon, buttons});
  if (onMessage) onMessage();
  if (!answers_.empty()) {
    const auto answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  ++unexpected_;
  switch (buttons) {
    case platform::MessageButtons::AbortRetryIgnore:
      return platform::MessageResult::Abort;
    case platform::MessageButtons::YesNo:
    case platform::MessageButtons::YesNoCancel:
      return platform::MessageResult::Yes;
    case platform::MessageButtons::RetryCancel:
      return platform::MessageResult::Retry;
    default:
      return platform::MessageResult::Ok;
  }
}

}  // namespace sx::testing
