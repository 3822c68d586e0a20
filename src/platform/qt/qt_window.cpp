/*
 * Shows a canvas of 32-bit pixels in a frameless Qt widget and passes the widget's input to a
 * WindowHandler. For output, Refresh repaints the changed part at once; paintEvent asks ImageFor
 * to copy those canvas pixels, enlarged by the scale, into an image of screen size and draws it.
 * For input, pointer positions are divided by the scale and key repeats are filtered out before
 * the handler is called. The widget is deleted later than its QtWindow, so its event handlers
 * check owner_ before using it.
 */
#include "platform/qt/qt_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QToolTip>
#include <QWindow>
#include <algorithm>

#include "platform/qt/qt_keys.h"

namespace sx::platform::qt {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;
// How long a key release waits for the press that would make it an auto-repeat.
constexpr int kReleaseSettleMs = 40;

// Rounds down, also below zero, where plain division rounds towards zero: with divisor 2, -1 gives
// -1 and -3 gives -2. The divisor must be positive.
int FloorDiv(int value, int divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// The middle button shows up only in this mask for moves, as 4; ButtonOf rejects it, so its
// presses and releases are not reported.
int ButtonsOf(Qt::MouseButtons buttons) {
  int b = 0;
  if (buttons & Qt::LeftButton) b |= static_cast<int>(MouseButton::Left);
  if (buttons & Qt::RightButton) b |= static_cast<int>(MouseButton::Right);
  if (buttons & Qt::MiddleButton) b |= 4;
  return b;
}

bool ButtonOf(Qt::MouseButton qt, MouseButton& out) {
  if (qt == Qt::LeftButton) {
    out = MouseButton::Left;
    return true;
  }
  if (qt == Qt::RightButton) {
    out = MouseButton::Right;
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

SurfaceWidget::SurfaceWidget(QtWindow* owner)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), owner_(owner) {
  // paintEvent covers every pixel it is asked for, so Qt need not erase the background first,
  // which could flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);  // moves without a button feed the hover hints
  setFocusPolicy(Qt::StrongFocus);
  releaseTimer_.setSingleShot(true);
  releaseTimer_.setInterval(kReleaseSettleMs);
  QObject::connect(&releaseTimer_, &QTimer::timeout, [this] { DeliverPendingRelease(); });
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
  if (!owner_) return;
  int n = owner_->Scale();
  QRect r = event->rect();
  // QRect's right and bottom are inclusive, Rect's are exclusive. At scale 2, screen columns 3 to
  // 6 become surface columns 1 up to but excluding 4, so partly touched pixels are copied whole.
  Rect surfaceRect{FloorDiv(r.left(), n), FloorDiv(r.top(), n), FloorDiv(r.right(), n) + 1,
                   FloorDiv(r.bottom(), n) + 1};
  const QImage& image = owner_->ImageFor(surfaceRect);
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(r, image, r);
  painter.end();
  owner_->Painted();
}

void SurfaceWidget::mousePressEvent(QMouseEvent* event) {
  MouseButton button;
  if (!owner_ || manualMove_ || !ButtonOf(event->button(), button)) return;
  int n = owner_->Scale();
  QPoint p = event->position().toPoint();
  owner_->Handler().OnMouseDown(button, FloorDiv(p.x(), n), FloorDiv(p.y(), n));
}

void SurfaceWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (manualMove_) {
    // The move ends with the last button; that release still reaches the handler, which
    // resets its pointer tracking on it.
    if (event->buttons() != Qt::NoButton) return;
    manualMove_ = false;
  }
  MouseButton button;
  if (!owner_ || !ButtonOf(event->button(), button)) return;
  int n = owner_->Scale();
  QPoint p = event->position().toPoint();
  owner_->Handler().OnMouseUp(button, FloorDiv(p.x(), n), FloorDiv(p.y(), n));
}

void SurfaceWidget::mouseMoveEvent(QMouseEvent* event) {
  if (manualMove_) {
    // No button is held, so the release was missed: the move ends here and this event goes on to
    // the handler as an ordinary one.
    if (event->buttons() == Qt::NoButton) {
      manualMove_ = false;
    } else {
      // Worked out from the start of the drag, not from the last event, so skipped moves leave no
      // drift. These are unscaled screen pixels.
      move(moveStartWindow_ + (event->globalPosition().toPoint() - moveStartPointer_));
      return;
    }
  }
  if (!owner_) return;
  int n = owner_->Scale();
  QPoint p = event->position().toPoint();
  owner_->Handler().OnMouseMove(ButtonsOf(event->buttons()), FloorDiv(p.x(), n),
                                FloorDiv(p.y(), n));
}

void SurfaceWidget::BeginManualMove() {
  manualMove_ = true;
  moveStartPointer_ = QCursor::pos();
  moveStartWindow_ = pos();
}

// A held key gives the handlers one press and one release, however X and Qt report the
// repeats in between.
void SurfaceWidget::keyPressEvent(QKeyEvent* event) {
  int code = KeyCodeOf(*event);
  // The code indexes keysDown_, so 0 and codes beyond its size are dropped.
  if (event->isAutoRepeat() || code <= 0 || code >= static_cast<int>(keysDown_.size())) return;
  // Example: a release and a press both stamped 1000 cancel out and the handler hears nothing. A
  // press stamped 1005 is a new stroke: the waiting OnKeyUp goes out first, then OnKeyDown.
  if (pendingReleaseCode_ == code && pendingReleaseTime_ == event->timestamp()) {
    pendingReleaseCode_ = 0;  // the release and this press are one auto-repeat
    releaseTimer_.stop();
    return;
  }
  if (pendingReleaseCode_ != 0) DeliverPendingRelease();
  // Two keys can share a code, as Return and Enter do; the second press is dropped while the first
  // is held.
  if (keysDown_.test(code)) return;
  keysDown_.set(code);
  if (owner_) owner_->Handler().OnKeyDown(code);
}

void SurfaceWidget::keyReleaseEvent(QKeyEvent* event) {
  int code = KeyCodeOf(*event);
  if (event->isAutoRepeat() || code <= 0 || code >= static_cast<int>(keysDown_.size())) return;
  // Only one release can wait, so an earlier one is delivered now, which also keeps releases in
  // order.
  if (pendingReleaseCode_ != 0) DeliverPendingRelease();
  pendingReleaseCode_ = code;
  pendingReleaseTime_ = event->timestamp();
  releaseTimer_.start();
}

void SurfaceWidget::DeliverPendingRelease() {
  int code = pendingReleaseCode_;
  // Cleared before the handler runs, so that events processed inside OnKeyUp cannot deliver the
  // same release twice.
  pendingReleaseCode_ = 0;
  releaseTimer_.stop();
  if (code == 0) return;
  keysDown_.reset(code);
  if (owner_) owner_->Handler().OnKeyUp(code);
}

void SurfaceWidget::focusOutEvent(QFocusEvent* event) {
  // Releases of keys held now go to another window.
  if (pendingReleaseCode_ != 0) DeliverPendingRelease();
  // Otherwise the first press after focus returns would look like a repeat and be dropped.
  keysDown_.reset();
  QWidget::focusOutEvent(event);
}

// Qt's own tool tips, from the areas the program set, in surface pixels.
bool SurfaceWidget::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip || !owner_) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const int n = owner_->Scale();
  const Point p{FloorDiv(help->pos().x(), n), FloorDiv(help->pos().y(), n)};
  // The first area containing the pointer wins where areas overlap. Its rectangle is scaled back
  // to widget pixels, and Qt hides the tip when the pointer leaves it.
  for (const ToolTipArea& a : owner_->ToolTips()) {
    if (!a.area.Contains(p.x, p.y)) continue;
    const QRect shown(a.area.left * n, a.area.top * n, a.area.Width() * n, a.area.Height() * n);
    QToolTip::showText(help->globalPos(), QString::fromStdString(a.text), this, shown);
    return true;
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

void SurfaceWidget::closeEvent(QCloseEvent* event) {
  // The program decides whether and how it closes.
  event->ignore();
  if (owner_) owner_->Handler().OnCloseRequest();
}

// ---------------------------------------------------------------------------------------------

QtWindow::QtWindow(WindowHost& host, WindowHandler& handler, int width, int height)
    : host_(host), handler_(handler), canvas_(width, height), widget_(new SurfaceWidget(this)) {
  MatchSurfaceSize();
  host_.WindowCreated(this);
}

QtWindow::~QtWindow() {
  *alive_ = false;
  // From here the host no longer lists this window. A running modal loop is only told to exit;
  // RunModal resumes later and learns from alive_ that the object is gone.
  host_.WindowDestroyed(this);
  if (modalLoop_) modalLoop_->exit();
  widget_->Detach();
  widget_->hide();
  // Not deleted directly, because one of the widget's own event handlers may still be on the call
  // stack.
  widget_->deleteLater();
}

// Brings image and widget to canvas size times scale: 300 x 200 at scale 2 gives 600 x 400. A
// change discards the old picture, so a full repaint is requested; with equal sizes it returns at
// once, which makes it cheap to call before each use.
void QtWindow::MatchSurfaceSize() {
  int n = Scale();
  QSize size(canvas_.Width() * n, canvas_.Height() * n);
  if (shown_.size() == size) return;
  shown_ = QImage(size, QImage::Format_RGB32);
  shown_.fill(Qt::black);
  widget_->setFixedSize(size);
  SetShape(shape_);
  widget_->update();
}

// Updates only the requested part; the rest of the image keeps what earlier calls copied.
const QImage& QtWindow::ImageFor(const Rect& surfaceRect) {
  MatchSurfaceSize();
  Rect r = surfaceRect.Intersect(canvas_.Bounds());
  int n = Scale();
  const std::uint32_t* pixels = canvas_.Pixels();
  int width = canvas_.Width();
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
    for (int dy = 0; dy < n; ++dy) {
      // At scale 3, surface pixel (2, 1) fills columns 6 to 8 of rows 3 to 5.
      auto* out = reinterpret_cast<std::uint32_t*>(shown_.scanLine(y * n + dy)) + r.left * n;
      for (int x = r.left; x < r.right; ++x) {
        std::uint32_t v = row[x] | kOpaque;
        for (int dx = 0; dx < n; ++dx)
          *out++ = v;
      }
    }
  }
  return shown_;
}

void QtWindow::SetClientSize(int width, int height) {
  canvas_.Resize(width, height);
  MatchSurfaceSize();
}

void QtWindow::SetShape(const Region& shape) {
  // Kept so that MatchSurfaceSize can apply it again after a size change. An empty region means
  // the full rectangle.
  shape_ = shape;
  if (shape.Empty()) {
    widget_->clearMask();
  } else {
    int n = Scale();
    QRegion region;
    for (const Rect& r : shape.Rects())
      region += QRect(r.left * n, r.top * n, r.Width() * n, r.Height() * n);
    widget_->setMask(region);
  }
  widget_->update();
}

void QtWindow::SetTitle(const std::string& title) {
  title_ = title;
  widget_->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

// Screen coordinates above the platform are in surface pixels too: screen pixels / scale.
void QtWindow::Move(int screenX, int screenY) {
  widget_->move(screenX * Scale(), screenY * Scale());
}

Point QtWindow::Position() const {
  QPoint p = widget_->geometry().topLeft();
  return {FloorDiv(p.x(), Scale()), FloorDiv(p.y(), Scale())};
}

void QtWindow::Show() {
  MatchSurfaceSize();
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
}

void QtWindow::Hide() {
  // Read before hiding, since a hidden window is no longer the active one.
  bool wasActive = widget_->isActiveWindow();
  widget_->hide();
  if (wasActive) host_.ActivateAnotherWindow(this);
}

bool QtWindow::Visible() const {
  return widget_->isVisible();
}

void QtWindow::Refresh(const Rect& changed) {
  MatchSurfaceSize();
  Rect r = changed.Intersect(canvas_.Bounds());
  if (r.Empty() || !widget_->isVisible()) return;
  int n = Scale();
  // repaint() draws before it returns, unlike update(), so progress is visible even while the
  // program is not running its event loop.
  widget_->repaint(QRect(r.left * n, r.top * n, r.Width() * n, r.Height() * n));
}

void QtWindow::BeginSystemMove() {
  // The window manager moves the window when it can; without one, we follow the pointer.
  QWindow* handle = widget_->windowHandle();
  if (handle && handle->startSystemMove()) return;
  widget_->BeginManualMove();
}

void QtWindow::RunModal() {
  if (widget_->windowModality() != Qt::ApplicationModal) {
    // Modality takes effect when a window is shown.
    if (widget_->isVisible()) widget_->hide();
    widget_->setWindowModality(Qt::ApplicationModal);
  }
  // Reset before Show(): an EndModal() called while the window is being shown finds no loop to
  // exit, and the flag then keeps the loop from starting.
  endModal_ = false;
  Show();
  QEventLoop loop;
  modalLoop_ = &loop;
  // A copy on the stack, because the window may be destroyed inside the loop; after that no member
  // may be touched.
  std::shared_ptr<bool> alive = alive_;
  if (!endModal_) loop.exec();
  if (!*alive) return;
  modalLoop_ = nullptr;
  // A window hidden by now loses its modality, so a later plain Show() does not block the others.
  if (!widget_->isVisible()) widget_->setWindowModality(Qt::NonModal);
}

void QtWindow::EndModal() {
  endModal_ = true;
  if (modalLoop_) modalLoop_->exit();
}

void QtWindow::SetPointer(const Surface* picture, Point hotspot) {
  if (!picture || picture->Width() == 0) {
    widget_->unsetCursor();
    return;
  }
  // The picture at the window's scale, its see-through colour cut out by a mask.
  const int n = Scale();
  QImage image(picture->Width() * n, picture->Height() * n, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Dividing by n repeats each picture pixel: at scale 2, columns 4 and 5 both read column 2.
      // The hotspot is multiplied to match.
      Color c = picture->GetPixel(x / n, y / n);
      image.setPixel(x, y, c == kPointerTransparent ? 0u : (0xFF000000u | c));
    }
  }
  widget_->setCursor(QCursor(QPixmap::fromImage(image), hotspot.x * n, hotspot.y * n));
}

// Unlike the pointer, the icon is not enlarged by the scale and every pixel is opaque.
void QtWindow::SetIcon(const Surface& picture) {
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      image.setPixel(x, y, 0xFF000000u | picture.GetPixel(x, y));
  widget_->setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

}  // namespace sx::platform::qt
