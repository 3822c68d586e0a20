/*
 * Answers the engine's questions at once from the command-line policy and passes a pending stop
 * signal on to the stop handler. Both handlers are optional and have to be set before the
 * operation starts to take effect in it. Messages, an abort and a refused flag are remembered for
 * the host's lifetime, so the caller can ask about them after the operation.
 */
#include "app/terminal_host.h"

#include <ctime>

namespace sx::batch {

using engine::MessageButtons;
using engine::MessageResult;

// Dropping '\r' makes a "\r\n" pair one blank, not two: "A\r\nB" becomes "A B".
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    line += c == '\n' ? ' ' : c;
  }
  return line;
}

TerminalHost::TerminalHost(double speed, DialogPolicy policy, std::FILE* messages)
    : clock_(speed), policy_(policy), messages_(messages) {}

void TerminalHost::Yield() {
  if (stopDelivered_ || signals_.Received() == 0) return;
  // Set before the call, so a handler that itself yields is not entered again; later signals do
  // not call it either.
  stopDelivered_ = true;
  if (onStop_) onStop_();
}

// Compares with the text as the engine passed it, line breaks included, not with the printed line.
bool TerminalHost::WarningShown(const std::string& text) const {
  for (const std::string& shown : shown_)
    if (shown.starts_with(text)) return true;
  return false;
}

engine::LocalTime TerminalHost::LocalNow() const {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // std::tm counts years from 1900 and months from 0, so 124 and 2 give 2024 and 3.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

MessageResult TerminalHost::MessageBox(const std::string& text, const std::string&,
                                       engine::MessageIcon, MessageButtons buttons) {
  shown_.push_back(text);
  if (beforeMessage_) beforeMessage_();
  const std::string question = OneLine(text);
  MessageResult answer = MessageResult::Ok;
  std::string said;
  switch (buttons) {
    case MessageButtons::AbortRetryIgnore:
      // A failing drive is not asked again and again: the command line decides once.
      answer = policy_.ignoreErrors ? MessageResult::Ignore : MessageResult::Abort;
      said = policy_.ignoreErrors ? "Ignore (--ignore-errors)"
                                  : "Abort (give --ignore-errors to go on past it)";
      if (!policy_.ignoreErrors) aborted_ = true;
      break;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
      // The one yes/no question is the offer of the other FAT copy: taking it loses nothing.
      answer = MessageResult::Yes;
      said = "Yes";
      break;
    case MessageButtons::OkCancel:
      // Every OK/Cancel question comes before writing over data.
      answer = policy_.yes ? MessageResult::Ok : MessageResult::Cancel;
      said = policy_.yes ? "OK (--yes)" : "Cancel (give --yes to write over it)";
      if (!policy_.yes) refusedFlag_ = "--yes";
      break;
    case MessageButtons::RetryCancel:
      answer = MessageResult::Cancel;
      said = "Cancel";
      break;
    // A plain notice has no choice to report, so it returns before the line with the arrow.
    case MessageButtons::Ok:
      std::fprintf(messages_, "sectorix: %s\n", question.c_str());
      std::fflush(messages_);
      return MessageResult::Ok;
  }
  std::fprintf(messages_, "sectorix: %s -> %s\n", question.c_str(), said.c_str());
  std::fflush(messages_);
  return answer;
}

}  // namespace sx::batch
