#pragma once
// A program window on Qt: a frameless top-level widget that shows the window's Surface pixel
// for pixel (or scaled by a whole factor, nearest neighbour), shaped by its Region, and hands
// mouse and key input to the window's handler in surface pixels.
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class QEventLoop;

namespace sx::platform::qt {

class QtWindow;

// What a window needs from its platform.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual int Scale() const = 0;
  virtual void WindowCreated(QtWindow* window) = 0;
  virtual void WindowDestroyed(QtWindow* window) = 0;
  // After the window's first paint (the window is on the screen).
  virtual void WindowPainted(QtWindow* window) = 0;
  // The active window was hidden: the keyboard goes back to another shown window, as it goes
  // back to the owner when a modal box closes.
  virtual void ActivateAnotherWindow(QtWindow* hidden) = 0;
};

// The widget of one window. It holds no state of the program: pixels come from the owner's
// Surface, input goes to the owner's handler.
class SurfaceWidget final : public QWidget {
 public:
  explicit SurfaceWidget(QtWindow* owner);
  void Detach() {
    owner_ = nullptr;
    releaseTimer_.stop();
  }
  // Moves the window with the pointer from now until the buttons are released.
  void BeginManualMove();
  // A key release still waiting for the press that would make it an auto-repeat.
  bool ReleasePending() const { return pendingReleaseCode_ != 0; }
  // Delivers a waiting key release now (the events that came with it have all been seen).
  void SettlePendingRelease() { DeliverPendingRelease(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void DeliverPendingRelease();

  QtWindow* owner_;
  // Keys held down, by key code; a press of a held key is an auto-repeat.
  std::bitset<256> keysDown_;
  // A release waits a moment: X sends an auto-repeat as a release and a press with the same
  // time stamp, and Qt does not always see the press in time to mark both as repeats.
  int pendingReleaseCode_ = 0;
  unsigned long long pendingReleaseTime_ = 0;
  QTimer releaseTimer_;
  bool manualMove_ = false;
  QPoint moveStartPointer_;
  QPoint moveStartWindow_;
};

class QtWindow final : public Window {
 public:
  QtWindow(WindowHost& host, WindowHandler& handler, int width, int height);
  ~QtWindow() override;

  Surface& Canvas() override { return canvas_; }
  void SetClientSize(int width, int height) override;
  void SetShape(const Region& shape) override;
  const Region& Shape() const override { return shape_; }
  void SetTitle(const std::string& title) override;
  const std::string& Title() const override { return title_; }
  void Move(int screenX, int screenY) override;
  Point Position() const override;
  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void Refresh(const Rect& changed) override;
  void BeginSystemMove() override;
  void SetPointer(const Surface* picture, Point hotspot) override;
  void SetIcon(const Surface& picture) override;
  void SetToolTips(std::vector<ToolTipArea> areas) override { toolTips_ = std::move(areas); }
  const std::vector<ToolTipArea>& ToolTips() const { return toolTips_; }
  void RunModal() override;
  void EndModal() override;

  QWidget* Widget() const { return widget_; }
  WindowHandler& Handler() { return handler_; }
  int Scale() const { return host_.Scale(); }
  bool InModalLoop() const { return modalLoop_ != nullptr; }
  bool KeyReleasePending() const { return widget_->ReleasePending(); }
  void SettleKeyRelease() { widget_->SettlePendingRelease(); }
  // Brings the shown image up to date with the surface inside `surfaceRect` and returns the
  // image (one block of Scale() x Scale() pixels per surface pixel).
  const QImage& ImageFor(const Rect& surfaceRect);
  void Painted() { host_.WindowPainted(this); }

 private:
  // Follows a size change of the surface made through Canvas().
  void MatchSurfaceSize();

  WindowHost& host_;
  WindowHandler& handler_;
  Surface canvas_;
  Region shape_;
  std::string title_;
  QImage shown_;
  SurfaceWidget* widget_;  // deleted later by Qt: it may be inside one of its own events
  std::vector<ToolTipArea> toolTips_;
  QEventLoop* modalLoop_ = nullptr;
  bool endModal_ = false;
  // False once the window is gone: a modal loop may end because its window was destroyed.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sx::platform::qt
