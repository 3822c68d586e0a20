#include "app/terminal_display.h"

#include <algorithm>

#include "engine/progress.h"

namespace sx::batch {

void TerminalDisplay::DrawTestCell(disk::DiskPosition at, engine::SectorTestCode code) {
  if (code != engine::SectorTestCode::kReading) return;
  const int n = state_.geometry.SectorNumberAt(at);
  attempt_.push_back(n);
  // Every read of a retry pass reads a sector again that failed before.
  if (pass_ && pass_->pass > 0) {
    retried_.insert(n);
    ++retries_;
  }
}

void TerminalDisplay::ShowPass(const engine::PassShown& pass) {
  if (pass_ && pass_->pass != pass.pass) {
    shownInPass_ = 0;
    passBegun_ = true;
  }
  pass_ = pass;
}

void TerminalDisplay::ShowPosition(disk::DiskPosition at) {
  if (pass_) ++shownInPass_;
  passBegun_ = false;
  const bool samePlace = at == shown_;
  if (samePlace && !attempt_.empty()) {
    // The transfer just drawn failed: the engine tries the same place again. A sector read
    // again after a failed read of it alone, or of the same transfer, is retried (a transfer
    // merely narrowed down is not).
    if (attempt_.size() == 1 || attempt_ == previousAttempt_)
      retried_.insert(attempt_.begin(), attempt_.end());
    previousAttempt_ = attempt_;
  } else if (!samePlace) {
    previousAttempt_.clear();
  }
  attempt_.clear();
  shown_ = at;
  Redraw();
}

void TerminalDisplay::ShowClocks(const engine::Clocks&) {
  walking_ = true;
  Redraw();
}

void TerminalDisplay::ShowReadsLeft(int count) {
  if (readsLeft_ >= 0 && count < readsLeft_) retries_ += readsLeft_ - count;
  readsLeft_ = count;
}

Progress TerminalDisplay::Current() const {
  const int sides = (tracks_.last - tracks_.first + 1) * state_.geometry.heads;
  const int done = (shown_.track - tracks_.first) * state_.geometry.heads + shown_.head;
  int failed = 0;
  for (int n = 1; n <= state_.geometry.Sectors(); ++n)
    if (state_.SectorTest[n] == engine::SectorTestCode::kFailed) ++failed;
  Progress p;
  p.operation = operation_;
  p.track = shown_.track;
  p.head = shown_.head;
  p.percent = sides > 0 ? 100.0 * std::max(done, 0) / sides : 0;
  if (pass_) {
    p.pass = pass_->pass == 0
                 ? std::string("read")
                 : "retry " + std::to_string(pass_->pass) + " of " + std::to_string(pass_->retries);
    p.leftToRetry = pass_->leftToRetry;
    p.retryPass = pass_->pass;
    // A retry pass goes by its sectors, not by the range.
    if (pass_->pass > 0 && pass_->sectorsInPass > 0)
      p.percent = 100.0 * std::max(shownInPass_ - 1, 0) / pass_->sectorsInPass;
  }
  p.failedSoFar = failed;
  p.retries = retries_;
  if (walking_) {
    // The clocks as the window's one-second timer would show them now.
    const engine::Clocks clocks =
        engine::ComputeClocks(static_cast<std::uint32_t>(state_.StartTick), clock_.TickCount(),
                              state_.StartSector, state_.CurrentSector, state_.EndSector, 0);
    p.elapsedSeconds = clocks.timeElapsed;
    p.leftSeconds = clocks.timeLeft;
  }
  return p;
}

void TerminalDisplay::Redraw() {
  if (passBegun_) return;
  line_.Show(Current());
}

void TerminalDisplay::ShowEnd() {
  const bool atRangeEnd = shown_.track == tracks_.last && shown_.head == state_.geometry.heads - 1;
  if (!walking_ || !state_.OperationDone || (!atRangeEnd && !(pass_ && pass_->pass > 0))) return;
  Progress p = Current();
  p.percent = 100;
  p.leftSeconds = 0;
  line_.ShowLast(p);
}

}  // namespace sx::batch
