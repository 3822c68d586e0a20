#pragma once
// DragPos: a range slider with a start and an end cursor over a scale of N positions. It draws
// its strip picture and two triangular cursors into its own surface, which the host copies to
// the control's place; it keeps the places of the host's two cursor images (the mouse targets
// the host hit-tests) and, while a cursor is held, follows the pointer with a 50 ms timer.
//
// Host wiring: construct, SetForm(window, left, top), ReadProperties(bag) at load; on a press
// on StartCursorImage() call MouseOp(1), on EndCursorImage() MouseOp(2), on either release
// MouseOp(0); in OnDrawn copy Canvas() with CopyTo and refresh that rectangle.
#include <functional>
#include <optional>

#include "controls/drag_geometry.h"
#include "controls/ole_color.h"
#include "controls/property_marks.h"
#include "platform/platform.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::controls {

// Persistence keys, in the order they are read and written.
namespace drag_pos_key {
constexpr const char* kPositions = "Positions";
constexpr const char* kStartPosition = "StartPosition";
constexpr const char* kEndPosition = "EndPosition";
constexpr const char* kPicture = "Picture";
constexpr const char* kForeColor = "ForeColor";
}  // namespace drag_pos_key

// The persisted properties with their defaults; the host keeps it in memory (nothing is
// stored between runs).
struct DragPosProperties {
  int Positions = 2;
  int StartPosition = 1;
  int EndPosition = 2;
  std::optional<Surface> Picture;  // none by default
  OleColor ForeColor = 0;          // black
};

constexpr int kDragTimerId = 51;
constexpr int kDragTimerIntervalMs = 50;

// DragMode values.
namespace drag_mode {
constexpr int kNone = 0;
constexpr int kStart = 1;
constexpr int kEnd = 2;
}  // namespace drag_mode

class DragPos {
 public:
  // A control of width × height pixels; `timerId` names its drag timer on the platform.
  DragPos(platform::Platform& platform, int width, int height, int timerId = kDragTimerId);
  ~DragPos();
  DragPos(const DragPos&) = delete;
  DragPos& operator=(const DragPos&) = delete;

  // Properties. Setters refuse values outside their rules silently.
  int Positions() const { return positions_; }
  void SetPositions(int v);
  int StartPosition() const { return startPosition_; }
  void SetStartPosition(int v);
  int EndPosition() const { return endPosition_; }
  void SetEndPosition(int v);
  const std::optional<Surface>& Picture() const { return picture_; }
  void SetPicture(std::optional<Surface> strip);
  OleColor ForeColor() const { return foreColor_; }
  void SetForeColor(OleColor c);

  // Persistence: reading takes the values as they are (no setter rules) and makes the control
  // ready; writing gives the same five values. Marks() lists the keys changed since.
  void ReadProperties(const DragPosProperties& bag);
  DragPosProperties WriteProperties() const;
  const PropertyMarks& Marks() const { return marks_; }
  void ClearMarks() { marks_.Clear(); }
  bool PropertiesRead() const { return propertiesRead_; }

  // The host window and the control's own left and top on it, in host pixels. Draws nothing.
  void SetForm(const platform::Window& host, int left, int top);
  // The host's two cursor images in host pixels; DrawCursor moves their lefts and sizes them.
  void SetCursorImages(const Rect& startImage, const Rect& endImage);
  Rect StartCursorImage() const { return startImage_; }
  Rect EndCursorImage() const { return endImage_; }

  // 0: release; 1: hold the start cursor; 2: hold the end cursor (the start cursor when both
  // stand on the same position). 1 and 2 do nothing before the properties are read.
  void MouseOp(int modo);
  int DragMode() const { return dragMode_; }

  // Repaints the strip and both cursors, then raises OnDrawn.
  void DrawCursor();
  // The control takes a new size and redraws.
  void Resize(int width, int height);

  // One tick of the drag timer (the timer calls it; public for hosts that drive it).
  void DragTick();

  // The control's own picture, and where it goes on the host.
  const Surface& Canvas() const { return canvas_; }
  Rect HostRect() const {
    return Rect::FromSize(hostLeft_, hostTop_, canvas_.Width(), canvas_.Height());
  }
  void CopyTo(Surface& hostSurface) const { hostSurface.Copy(canvas_, hostLeft_, hostTop_); }

  // Position: the start or end position may have changed (raised by the drag timer).
  void SetOnPosition(std::function<void()> handler) { onPosition_ = std::move(handler); }
  // The picture changed: the host copies it in and shows it.
  void SetOnDrawn(std::function<void()> handler) { onDrawn_ = std::move(handler); }

  DragScale Scale() const { return ScaleFor(canvas_.Width(), positions_); }

 private:
  void StartDragTimer();
  void StopDragTimer();
  void FillCursor(int x0, const DragScale& s);

  platform::Platform& platform_;
  const int timerId_;
  Surface canvas_;

  int positions_ = 2;
  int startPosition_ = 1;
  int endPosition_ = 2;
  std::optional<Surface> picture_;
  OleColor foreColor_ = 0;
  PropertyMarks marks_;

  bool propertiesRead_ = false;
  int dragMode_ = drag_mode::kNone;
  const platform::Window* host_ = nullptr;
  int hostLeft_ = 0;
  int hostTop_ = 0;
  Rect startImage_{};
  Rect endImage_{};

  std::function<void()> onPosition_;
  std::function<void()> onDrawn_;
};

// The main window's slider `StartEnd`: 565 × 9 at (4, 8), 80 positions, end position 80, red
// cursors, and its two cursor images at (16, 4) and (36, 4), 16 × 15.
namespace start_end {
constexpr int kLeft = 4;
constexpr int kTop = 8;
constexpr int kWidth = 565;
constexpr int kHeight = 9;
constexpr int kPositions = 80;
constexpr int kEndPosition = 80;
constexpr OleColor kForeColor = 255;  // &H000000FF&: red
constexpr Rect kStartCursorImage = {16, 4, 16 + 16, 4 + 15};
constexpr Rect kEndCursorImage = {36, 4, 36 + 16, 4 + 15};
DragPosProperties Design(const Surface& strip);
}  // namespace start_end

}  // namespace sx::controls
