/*
 * Takes one credit line at a time through a cycle of phases, one Step per frame. The picture stays
 * black during the pause, grows during the zoom, is kept without redrawing during the hold, and is
 * redrawn again while leaving. DrawCredit writes the line at full size into scale_ and stretches
 * that into text_, with frame_ as both phase counter and size input.
 */
#include "about/credits.h"

#include "about/nearest.h"

namespace sx::about {
namespace {

constexpr Color kBlack = Rgb(0, 0, 0);
constexpr int kPauseFrames = 50;
constexpr int kZoomStep = 4;
constexpr int kZoomFull = 100;
constexpr int kHoldFrames = 50;
constexpr int kLeaveFrames = 50;
constexpr double kHalfSizeDivisor = 200.0;
// Flying past: 1.5 times the full size at the first leaving frame, 26 times at the last.
constexpr int kFlyPastGrowth = 50;
constexpr int kFlyPastStart = 100;

}  // namespace

Credits::Credits(CreditWriter writer)
    : writer_(std::move(writer)),
      scale_(kCreditWidth, kCreditHeight, kBlack),
      text_(kCreditWidth, kCreditHeight, kBlack) {}

void Credits::Restart() {
  state_ = kNextLine;
  frame_ = 0;
  line_ = 0;
  text_.Clear(kBlack);
}

void Credits::Step() {
  switch (state_) {
    case kNextLine:
      // Wraps from 7 to 1. This runs before any DrawCredit, so the index line_ - 1 stays within
      // 0..6.
      line_ = line_ >= kCreditLineCount ? 1 : line_ + 1;
      frame_ = 0;
      text_.Clear(kBlack);
      state_ = kPause;
      break;
    case kPause:
      if (++frame_ >= kPauseFrames) {
        state_ = kZoomIn;
        frame_ = 0;
      }
      break;
    case kZoomIn:
      frame_ += kZoomStep;
      DrawCredit();
      if (frame_ >= kZoomFull) {
        state_ = kHold;
        frame_ = 0;
      }
      break;
    case kHold:
      if (++frame_ >= kHoldFrames) {
        state_ = kLeaving;
        frame_ = 0;
      }
      break;
    case kLeaving:
      ++frame_;
      DrawCredit();
      if (frame_ >= kLeaveFrames) {
        state_ = kNextLine;
        frame_ = 0;
      }
      break;
  }
}

void Credits::DrawCredit() {
  text_.Clear(kBlack);
  scale_.Clear(kBlack);
  const CreditText& credit = kCreditLines[static_cast<std::size_t>(line_ - 1)];
  if (writer_) writer_(scale_, kCreditTextBox, credit.text, kCreditInk);

  // Percent of the full half size (100 = the line at its own size).
  int k = frame_;
  double percent = 0;
  if (state_ == kZoomIn) {
    percent = k;
  } else if (credit.leave == Leave::Shrink) {
    // Falls from 98 at frame 1 to 0 at frame 50, where the early return below leaves text_ black.
    // A Vanish line keeps percent at 0, so it is gone from the first leaving frame.
    percent = kZoomFull - 2 * k;
  } else if (credit.leave == Leave::FlyPast) {
    percent = kFlyPastGrowth * k + kFlyPastStart;
  }
  // At 100 percent the half sizes are 164 and 91, a target as large as scale_.
  int bx = Nearest(percent * kCreditWidth / kHalfSizeDivisor);
  int by = Nearest(percent * kCreditHeight / kHalfSizeDivisor);
  if (bx <= 0 || by <= 0) return;
  text_.StretchCopy(
      scale_, scale_.Bounds(),
      Rect{kCreditCentreX - bx, kCreditCentreY - by, kCreditCentreX + bx, kCreditCentreY + by});
}

}  // namespace sx::about
