/*
 * Keeps a sliding window of clock intervals and draws it as a connected line. Add measures an
 * interval, trims the window to the image's width, updates the extremes and calls Redraw, which
 * paints frame_ and then copies the finished picture onto image_. The extremes carry 1-based
 * places, 0 for none, and must follow each change to samples_. Clear belongs before the first Add:
 * lastTick_ is 0 until then, so the first interval would be the whole tick count.
 */
#include "controls/timed_wave.h"

#include <algorithm>

namespace sx::controls {

TimedWave::TimedWave(platform::Platform& platform, int width, int height)
    : platform_(platform), image_(width, height), frame_(width, height) {
  image_.Clear(ResolveColor(backColor_));
}

void TimedWave::SetBackColor(OleColor c) {
  backColor_ = c;
  marks_.Mark(timed_wave_key::kBackColor);
}

void TimedWave::SetForeColor(OleColor c) {
  foreColor_ = c;
  marks_.Mark(timed_wave_key::kForeColor);
}

void TimedWave::SetDrawWidth(int w) {
  drawWidth_ = w;
  marks_.Mark(timed_wave_key::kDrawWidth);
}

void TimedWave::SetFromZero(bool v) {
  fromZero_ = v;
  marks_.Mark(timed_wave_key::kFromZero);
}

// Goes round the setters so that loading marks no key as changed; the image keeps its old colours
// until the next Clear or Redraw.
void TimedWave::ReadProperties(const TimedWaveProperties& bag) {
  backColor_ = bag.BackColor;
  drawWidth_ = bag.DrawWidth;
  foreColor_ = bag.ForeColor;
  fromZero_ = bag.FromZero;
}

TimedWaveProperties TimedWave::WriteProperties() const {
  return TimedWaveProperties{backColor_, drawWidth_, foreColor_, fromZero_};
}

void TimedWave::Clear() {
  image_.Clear(ResolveColor(backColor_));
  samples_.clear();
  minValue_ = maxValue_ = 0;
  minIndex_ = maxIndex_ = 0;
  lastTick_ = platform_.TickCount();
}

// With 5, 9, 7 stored, dropping the 5 moves the maximum's place from 2 to 1 and loses the minimum,
// so the rescan finds 7 at place 2.
void TimedWave::DropOldest() {
  const bool lostExtreme = minIndex_ == 1 || maxIndex_ == 1;
  samples_.erase(samples_.begin());
  --minIndex_;
  --maxIndex_;
  if (lostExtreme) RecomputeExtremes();
}

void TimedWave::RecomputeExtremes() {
  minIndex_ = maxIndex_ = 0;
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const std::uint32_t v = samples_[i];
    const int place = static_cast<int>(i) + 1;
    // Place 0 lets the first sample in whatever stale value is left; the strict comparison keeps
    // the oldest of equal values.
    if (minIndex_ == 0 || v < minValue_) {
      minValue_ = v;
      minIndex_ = place;
    }
    if (maxIndex_ == 0 || v > maxValue_) {
      maxValue_ = v;
      maxIndex_ = place;
    }
  }
  if (samples_.empty()) minValue_ = maxValue_ = 0;
}

void TimedWave::Add() {
  const std::uint32_t now = platform_.TickCount();
  const std::size_t width = static_cast<std::size_t>(std::max(image_.Width(), 0));
  if (width > 0) {
    if (samples_.size() >= width) DropOldest();
    // Unsigned difference: the counter passing 2^31 or wrapping does not disturb it.
    const std::uint32_t v = now - lastTick_;
    samples_.push_back(v);
    const int place = static_cast<int>(samples_.size());
    if (minIndex_ == 0 || v < minValue_) {
      minValue_ = v;
      minIndex_ = place;
    }
    if (maxIndex_ == 0 || v > maxValue_) {
      maxValue_ = v;
      maxIndex_ = place;
    }
  }
  Redraw();
  // Uses the time read on entry, so drawing, yielding and the handler count towards the next
  // interval.
  lastTick_ = now;
}

int TimedWave::RowOf(std::size_t i, int previous) const {
  // At height 25 with a maximum of 40, a sample of 20 gives 25 - 24 * 20 / 40 = row 13, and the 40
  // itself gives row 1.
  if (maxValue_ == 0) return previous;
  std::uint64_t v = samples_[i - 1];
  if (fromZero_) v -= minValue_;
  const std::int64_t h = image_.Height();
  // 64-bit product: an interval of a day times the height does not overflow.
  return static_cast<int>(
      h - static_cast<std::int64_t>((static_cast<std::uint64_t>(h - 1) * v) / maxValue_));
}

void TimedWave::Redraw() {
  frame_.SetDrawColor(ResolveColor(foreColor_));
  frame_.SetLineWidth(drawWidth_);
  frame_.Clear(ResolveColor(backColor_));
  int y = 0;
  for (std::size_t i = 1; i <= samples_.size(); ++i) {
    const int previous = y;
    y = RowOf(i, y);
    const int from = i == 1 ? y : previous;
    frame_.Line(static_cast<int>(i) - 1, from, static_cast<int>(i), y);
  }
  image_.Copy(frame_, 0, 0);
  platform_.Yield();
  if (onAdded_) onAdded_();
}

void TimedWave::Resize(int width, int height) {
  image_.Resize(width, height, ResolveColor(backColor_));
  frame_.Resize(width, height);
  const std::size_t keep = static_cast<std::size_t>(std::max(width, 0));
  bool dropped = false;
  // Erases directly instead of through DropOldest, so the extremes are rescanned once, after the
  // loop.
  while (samples_.size() > keep) {
    samples_.erase(samples_.begin());
    dropped = true;
  }
  // The extremes' places follow the samples that remain.
  if (dropped) RecomputeExtremes();
  Redraw();
}

namespace timed_wave1 {

TimedWaveProperties Design() {
  TimedWaveProperties bag;
  bag.BackColor = 2237442;
  bag.DrawWidth = 2;
  bag.ForeColor = 10156628;
  return bag;
}

}  // namespace timed_wave1

}  // namespace sx::controls
