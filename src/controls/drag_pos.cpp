/*
 * Draws a strip with a start and an end cursor and lets a timer drag either one. MouseOp chooses
 * the cursor and starts or stops the timer; each DragTick polls the pointer, turns its offset into
 * a position and passes it to the setters, which check it and redraw. Drawing also recomputes the
 * cursor image rectangles from the positions. Nothing is drawn until both ReadProperties and
 * SetForm have been called.
 */
#include "controls/drag_pos.h"

#include <array>

namespace sx::controls {
namespace {

// The start cursor's triangle sits 2 pixels left of its image; the end cursor's on its image.
constexpr int kStartCursorShift = -2;
constexpr int kEndCursorShift = 0;

}  // namespace

DragPos::DragPos(platform::Platform& platform, int width, int height, int timerId)
    : platform_(platform), timerId_(timerId), canvas_(width, height) {}

DragPos::~DragPos() {
  // The timer's callback captures this, so it must not outlive the object.
  StopDragTimer();
}

// Fewer than two positions are ignored. Cursors beyond the new end are pulled back to it: going
// from 80 to 40 with cursors at 50 and 70 leaves both at 40.
void DragPos::SetPositions(int v) {
  if (v < 2) return;
  positions_ = v;
  marks_.Mark(drag_pos_key::kPositions);
  if (startPosition_ > v) {
    startPosition_ = v;
    marks_.Mark(drag_pos_key::kStartPosition);
  }
  if (endPosition_ > v) {
    endPosition_ = v;
    marks_.Mark(drag_pos_key::kEndPosition);
  }
  DrawCursor();
}

void DragPos::SetStartPosition(int v) {
  if (v < 1) return;
  // An end position of 0 counts as not set and puts no upper limit on the start.
  if (endPosition_ != 0 && v > endPosition_) return;
  startPosition_ = v;
  marks_.Mark(drag_pos_key::kStartPosition);
  DrawCursor();
}

void DragPos::SetEndPosition(int v) {
  const bool inRange = startPosition_ <= v && v <= positions_;
  // While the end position is still 0 any value is taken; after that it must lie between the start
  // cursor and positions_.
  if (!inRange && endPosition_ != 0) return;
  endPosition_ = v;
  marks_.Mark(drag_pos_key::kEndPosition);
  DrawCursor();
}

// Does not redraw: the new strip appears at the next DrawCursor.
void DragPos::SetPicture(std::optional<Surface> strip) {
  picture_ = std::move(strip);
  marks_.Mark(drag_pos_key::kPicture);
}

void DragPos::SetForeColor(OleColor c) {
  foreColor_ = c;
  marks_.Mark(drag_pos_key::kForeColor);
}

// Fills the fields directly, without the setters' checks, change marks or redraws. Setting
// propertiesRead_ is what lets DrawCursor and the drag modes work.
void DragPos::ReadProperties(const DragPosProperties& bag) {
  positions_ = bag.Positions;
  startPosition_ = bag.StartPosition;
  endPosition_ = bag.EndPosition;
  picture_ = bag.Picture;
  foreColor_ = bag.ForeColor;
  propertiesRead_ = true;
}

DragPosProperties DragPos::WriteProperties() const {
  return DragPosProperties{positions_, startPosition_, endPosition_, picture_, foreColor_};
}

void DragPos::SetForm(const platform::Window& host, int left, int top) {
  // Only the address is kept, so the window must outlive its use here.
  host_ = &host;
  hostLeft_ = left;
  hostTop_ = top;
}

// Only the tops last: the next DrawCursor that draws replaces left, width and height.
void DragPos::SetCursorImages(const Rect& startImage, const Rect& endImage) {
  startImage_ = startImage;
  endImage_ = endImage;
}

void DragPos::MouseOp(int modo) {
  switch (modo) {
    case drag_mode::kNone:
      dragMode_ = drag_mode::kNone;
      StopDragTimer();
      break;
    case drag_mode::kStart:
      if (!propertiesRead_) return;
      dragMode_ = drag_mode::kStart;
      StartDragTimer();
      break;
    case drag_mode::kEnd:
      if (!propertiesRead_) return;
      // Two stacked cursors are separated by moving the start cursor.
      dragMode_ = startPosition_ == endPosition_ ? drag_mode::kStart : drag_mode::kEnd;
      StartDragTimer();
      break;
    default:
      break;
  }
}

void DragPos::FillCursor(int x0, const DragScale& s) {
  const int h = canvas_.Height();
  // The triangle points down: its top edge is one step wide and its tip is on the bottom row, half
  // a step in.
  const std::array<Point, 3> triangle = {Point{x0, 0}, Point{x0 + s.step, 0},
                                         Point{x0 + s.halfStep, h - 1}};
  canvas_.Polygon(triangle, canvas_.FillColor());
}

void DragPos::DrawCursor() {
  if (!propertiesRead_ || host_ == nullptr) return;
  // The picture covers the old cursors; without one (or where it is smaller) the strip is
  // black, so no old cursor stays behind.
  canvas_.Clear(Rgb(0, 0, 0));
  if (picture_) canvas_.Copy(*picture_, 0, 0);

  const Color c = ResolveColor(foreColor_);
  canvas_.SetDrawColor(c);
  canvas_.SetFillColor(c);
  canvas_.SetFillStyle(FillStyle::Solid);

  const DragScale s = Scale();
  const int h = canvas_.Height();
  const int width = s.step + s.halfStep;
  // With step 4 and half step 2, position 10 has its image from x = 38, 6 wide. The end cursor's
  // tip is then at 38 + 2 = 40, the centre of the position, and the start cursor's 2 pixels left
  // of it.
  const int startLeft = s.step * startPosition_ - s.halfStep;
  const int endLeft = s.step * endPosition_ - s.halfStep;
  startImage_ = Rect::FromSize(startLeft, startImage_.top, width, h);
  endImage_ = Rect::FromSize(endLeft, endImage_.top, width, h);

  FillCursor(startLeft + kStartCursorShift, s);
  FillCursor(endLeft + kEndCursorShift, s);
  if (onDrawn_) onDrawn_();
}

void DragPos::Resize(int width, int height) {
  canvas_.Resize(width, height);
  DrawCursor();
}

void DragPos::DragTick() {
  if (dragMode_ == drag_mode::kNone || host_ == nullptr) return;
  const Point pointer = platform_.CursorPos();
  // Converted anew at each tick, so the offset stays right if the window moves during a drag.
  const Point origin = platform_.ClientToScreen(*host_, Point{hostLeft_, hostTop_});
  // With step 4 and half step 2, offsets 38 to 41 all give position 10, as (41 - 2) / 4 + 1 = 10.
  const int p = PositionAtOffset(Scale(), pointer.x - origin.x);
  if (dragMode_ == drag_mode::kStart) {
    // A pointer still within the same position causes no redraw and no callback.
    if (p == startPosition_) return;
    SetStartPosition(p);
  } else {
    if (p == endPosition_) return;
    SetEndPosition(p);
  }
  if (onPosition_) onPosition_();
}

void DragPos::StartDragTimer() {
  // Changing the mode during a drag keeps the running timer; DragTick reads dragMode_ afresh each
  // time.
  if (platform_.TimerRunning(timerId_)) return;
  platform_.StartTimer(timerId_, kDragTimerIntervalMs, [this] { DragTick(); });
}

void DragPos::StopDragTimer() {
  if (platform_.TimerRunning(timerId_)) platform_.StopTimer(timerId_);
}

namespace start_end {

DragPosProperties Design(const Surface& strip) {
  DragPosProperties bag;
  bag.Positions = kPositions;
  bag.EndPosition = kEndPosition;
  bag.Picture = strip;
  bag.ForeColor = kForeColor;
  return bag;
}

}  // namespace start_end

}  // namespace sx::controls
