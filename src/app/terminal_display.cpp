#include "app/terminal_display.h"

#include <algorithm>

namespace sx::batch {

void TerminalDisplay::DrawTestCell(int track, int head, int sector, engine::SectorTestCode code) {
  if (code == engine::SectorTestCode::kReading)
    attempt_.push_back(engine::SectorNumber(track, head, sector));
}

void TerminalDisplay::ShowPosition(int track, int head, int sector) {
  const bool samePlace = track == track_ && head == head_ && sector == sector_;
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
  track_ = track;
  head_ = head;
  sector_ = sector;
  Redraw();
}

void TerminalDisplay::ShowClocks(const engine::Clocks& clocks) {
  clocks_ = clocks;
  Redraw();
}

void TerminalDisplay::ShowReadsLeft(int count) {
  if (readsLeft_ >= 0 && count < readsLeft_) retries_ += readsLeft_ - count;
  readsLeft_ = count;
}

void TerminalDisplay::Redraw() {
  const int sides = (tracks_.last - tracks_.first + 1) * engine::kHeads;
  const int done = (track_ - tracks_.first) * engine::kHeads + head_;
  int bad = 0;
  for (int n = 1; n <= engine::kSectorCount; ++n)
    if (state_.SectorTest[n] == engine::SectorTestCode::kBad) ++bad;
  Progress p;
  p.operation = operation_;
  p.track = track_;
  p.head = head_;
  p.percent = sides > 0 ? 100.0 * std::max(done, 0) / sides : 0;
  p.badSoFar = bad;
  p.retries = retries_;
  p.elapsedSeconds = clocks_.timeElapsed;
  p.leftSeconds = clocks_.timeLeft;
  line_.Show(p);
}

}  // namespace sx::batch
