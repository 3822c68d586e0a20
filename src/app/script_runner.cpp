/*
 * Steps through a parsed script and turns each command into calls on the platform or the host.
 * NextDue tells when the next command may run and DeliverNext runs it; both first go through
 * Current, which folds waits into due_, so next_ and due_ advance together. A script without its
 * own close at the end gets an idle wait and a close appended, so both kinds end through
 * Op::Close. Any failure leaves as an exception thrown by Fail.
 */
#include "app/script_runner.h"

#include <algorithm>

namespace sx::script {

ScriptRunner::ScriptRunner(platform::HeadlessPlatform& platform, ScriptHost& host,
                           std::vector<Command> commands)
    : platform_(platform), host_(host), commands_(std::move(commands)) {
  // The end of a script: stop what runs, wait until it has ended, then close as the close
  // button does. A script that closes itself ends there.
  bool explicitClose = !commands_.empty() && commands_.back().op == Op::Close;
  if (!explicitClose) {
    int line = commands_.empty() ? 0 : commands_.back().line + 1;
    Command end;
    end.line = line;
    end.op = Op::WaitIdle;
    end.ms = kDefaultWaitIdleMs;
    end.text = "end";  // marks the implicit end: stop requests first
    commands_.push_back(end);
    Command close;
    close.line = line;
    close.op = Op::Close;
    commands_.push_back(close);
  }
  due_ = platform_.Now();
}

const Command* ScriptRunner::Current() {
  // Stepping next_ past a wait as its time is added keeps repeated calls from counting it twice:
  // waits of 100 and 50 ms move due_ by 150 once.
  while (next_ < commands_.size() && commands_[next_].op == Op::Wait) {
    due_ += static_cast<std::uint64_t>(commands_[next_].ms);
    ++next_;
  }
  return next_ < commands_.size() ? &commands_[next_] : nullptr;
}

std::optional<std::uint64_t> ScriptRunner::NextDue() {
  if (closed_) return std::nullopt;
  const Command* c = Current();
  if (!c) return std::nullopt;
  // The first delivery of the implicit end only asks for the stop, so it is due at once and not at
  // the idle deadline.
  if (c->op == Op::WaitIdle && c->text == "end" && !endPrepared_) return due_;
  if (c->op == Op::WaitIdle && host_.OperationInProgress())
    return due_ + static_cast<std::uint64_t>(c->ms);  // the deadline: fails if still busy
  return due_;
}

void ScriptRunner::DeliverNext() {
  const Command* c = Current();
  if (!c) return;
  Command command = *c;
  if (command.op == Op::WaitIdle) {
    // next_ stays put here, so the same command comes round again as an ordinary idle wait.
    if (command.text == "end" && !endPrepared_) {
      endPrepared_ = true;
      host_.PrepareScriptEnd();
      return;
    }
    if (host_.OperationInProgress())
      Fail(command, "waitidle: still running after " + std::to_string(command.ms) + " ms");
    // Later waits count from the moment the program became idle: with due_ at 1000 and idle seen
    // at 4000, a following wait of 500 is due at 4500.
    due_ = std::max(due_, platform_.Now());
    ++next_;
    return;
  }
  ++next_;  // before running it: the command may yield and deliver the ones after it
  Execute(command);
}

void ScriptRunner::Fail(const Command& c, const std::string& message) {
  // Execute relies on this never returning: after a failed check it goes on to use the window
  // pointer.
  throw platform::HeadlessRunFailed("script line " + std::to_string(c.line) + ": " + message);
}

void ScriptRunner::Execute(const Command& c) {
  using platform::MouseButton;
  MouseButton button = c.right ? MouseButton::Right : MouseButton::Left;
  switch (c.op) {
    case Op::Wait:
    case Op::WaitIdle:
      break;
    case Op::Move:
      platform_.MovePointer(c.x, c.y);
      break;
    case Op::Press:
      platform_.PressButton(button, c.x, c.y);
      break;
    case Op::Release:
      platform_.ReleaseButton(button, c.x, c.y);
      break;
    case Op::Click:
      platform_.PressButton(button, c.x, c.y);
      platform_.ReleaseButton(button, c.x, c.y);
      break;
    case Op::KeyDown:
      platform_.KeyDown(c.keyCode);
      break;
    case Op::KeyUp:
      platform_.KeyUp(c.keyCode);
      break;
    case Op::Key:
      platform_.KeyDown(c.keyCode);
      platform_.KeyUp(c.keyCode);
      break;
    case Op::Answer:
      platform_.QueueAnswer({platform::DialogAnswer::Kind::Button, c.text});
      break;
    case Op::Input:
      platform_.QueueAnswer({platform::DialogAnswer::Kind::Text, c.text});
      break;
    case Op::InputCancel:
      platform_.QueueAnswer({platform::DialogAnswer::Kind::CancelText, ""});
      break;
    case Op::Disk:
      if (std::string error = host_.DiskEvent(c.text, c.file); !error.empty())
        Fail(c, "disk " + c.text + ": " + error);
      break;
    case Op::Screenshot: {
      platform::Window* w = c.about ? host_.AboutWindow() : platform_.MainWindow();
      if (!w) Fail(c, c.about ? "screenshot about: the About box is not open" : "no window");
      if (!w->Canvas().WritePng(c.file, w->Shape())) Fail(c, "cannot write " + c.file);
      break;
    }
    case Op::Dump:
      if (!host_.WriteDump(c.file)) Fail(c, "cannot write " + c.file);
      break;
    case Op::Close:
      // Set before the host closes, so a NextDue call made during Close already finds nothing due.
      closed_ = true;
      finished_ = true;
      host_.Close();
      break;
    case Op::AutoAnswer:
      platform_.SetAutoAnswer(c.on);
      break;
  }
}

}  // namespace sx::script
