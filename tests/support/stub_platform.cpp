/*
 * Gives message boxes their answers without a user: a queued answer if there is one, otherwise the
 * one belonging to the box's first button.
 */
#include "support/stub_platform.h"

#include <algorithm>

namespace sx::testing {

using platform::MessageButtons;
using platform::MessageResult;

MessageResult FirstButton(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
      return MessageResult::Ok;
    case MessageButtons::AbortRetryIgnore:
      return MessageResult::Abort;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
      return MessageResult::Yes;
    case MessageButtons::RetryCancel:
      return MessageResult::Retry;
  }
  // Reached only by a value outside the cases above; without a default label compilers can warn
  // about a new enumerator.
  return MessageResult::Ok;
}

MessageResult QueuedAnswers::Answer(const std::string& text, const std::string& title,
                                    platform::MessageIcon icon, MessageButtons buttons,
                                    const std::function<void()>& beforeAnswer) {
  // An index and not a reference, because a box shown by the hook can make the vector move its
  // elements.
  const std::size_t index = shown_.size();
  shown_.push_back({text, title, icon, buttons, FirstButton(buttons), false});
  if (beforeAnswer) beforeAnswer();
  ShownDialog& d = shown_[index];  // the hook may have shown boxes of its own
  // Looked at after the hook, so an answer queued there serves this box; a nested box takes from
  // the front first.
  if (!answers_.empty()) {
    d.answer = answers_.front();
    d.answered = true;
    answers_.pop_front();
  }
  return d.answer;
}

int QueuedAnswers::Unanswered() const {
  return static_cast<int>(
      std::count_if(shown_.begin(), shown_.end(), [](const auto& d) { return !d.answered; }));
}

}  // namespace sx::testing
