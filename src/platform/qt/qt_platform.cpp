// QtPlatform: the Platform interface on Qt 6 Widgets.
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

#include "platform/close_signals.h"
#include "platform/drive_speed.h"
#include "platform/fixed_random.h"
#include "platform/help_page.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_window.h"

namespace sx::platform::qt {

namespace {

constexpr const char* kHelpFailedText = "The help page could not be opened.";
constexpr const char* kErrorTitle = "Error";
// A close signal before the program has said how to close.
constexpr int kExitOnSignalWithoutHandler = 1;
// The longest stretch a modelled device wait goes without running the pending events.
constexpr std::chrono::milliseconds kDeviceWaitSlice{20};

class QtPlatform final : public Platform, public WindowHost {
 public:
  QtPlatform(int& argc, char** argv, const QtPlatformSettings& settings)
      : settings_(settings),
        closeSignals_(std::make_unique<CloseSignals>()),
        app_(new QApplication(argc, argv)) {
    settings_.scale = std::max(1, settings_.scale);
    settings_.speed = std::max(0.0, settings_.speed);
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGINT and SIGTERM are blocked before Qt starts its threads, so they all inherit the mask
    // and the signals arrive only here, as events of the program's own thread.
    if (closeSignals_->Fd() >= 0) {
      signalNotifier_ =
          std::make_unique<QSocketNotifier>(closeSignals_->Fd(), QSocketNotifier::Read);
      QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] {
        if (!closeSignals_->TakePending()) return;
        if (closeSignalHandler_)
          closeSignalHandler_();
        else
          Quit(kExitOnSignalWithoutHandler);
      });
    }
  }

  ~QtPlatform() override {
    timers_.clear();
    signalNotifier_.reset();
    // Windows ask Qt to delete their widgets later; do it before the application goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Platform -------------------------------------------------------------------------------

  std::unique_ptr<Window> CreateWindow(WindowHandler& handler, int width, int height) override {
    return std::make_unique<QtWindow>(*this, handler, width, height);
  }

  void StartTimer(int id, int intervalMs, TimerCallback onTick) override {
    TimerEntry& entry = timers_[id];
    if (!entry.timer) {
      entry.timer = std::make_unique<QTimer>();
      entry.timer->setTimerType(Qt::PreciseTimer);
      QObject::connect(entry.timer.get(), &QTimer::timeout, [this, id] { FireTimer(id); });
    }
    entry.onTick = std::move(onTick);
    entry.timer->start(std::max(1, intervalMs));
  }

  void StopTimer(int id) override {
    // The timer object stays: a callback may stop its own timer.
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second.timer->stop();
  }

  bool TimerRunning(int id) const override {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second.timer->isActive();
  }

  void Yield() override {
    if (quitRequested_) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    SettleKeyReleases();
  }

  int Run() override {
    if (quitRequested_) return exitCode_;
    QApplication::exec();
    return exitCode_;
  }

  void Quit(int exitCode) override {
    if (quitRequested_) return;
    quitRequested_ = true;
    exitCode_ = exitCode;
    QCoreApplication::exit(exitCode);
  }

  std::uint32_t TickCount() const override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
  }

  LocalTime LocalNow() const override {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  }

  // A modelled drive takes its time like a real one: the request waits for it. A long wait is
  // cut into slices with the pending events run between them (as a yield does), so STOP, the
  // close button and SIGTERM are answered within a slice at any speed; once the program is
  // closing, the waits end.
  void SpendDeviceTime(double ms) override {
    using Clock = std::chrono::steady_clock;
    const auto end =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(RealWaitMs(ms, settings_.speed)));
    while (!quitRequested_ && !deviceWaitsEnded_) {
      const auto left = end - Clock::now();
      if (left <= Clock::duration::zero()) break;
      std::this_thread::sleep_for(std::min<Clock::duration>(left, kDeviceWaitSlice));
      if (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }

  void EndDeviceWaits() override { deviceWaitsEnded_ = true; }

  void NoteRealDeviceRequest() override {}

  MessageResult MessageBox(const std::string& text, const std::string& title, MessageIcon icon,
                           MessageButtons buttons) override {
    return ShowMessageBox(DialogParent(), text, title, icon, buttons);
  }

  std::optional<std::string> InputText(const std::string& prompt, const std::string& title,
                                       const std::string& initial) override {
    return AskText(DialogParent(), prompt, title, initial);
  }

  int AskChoice(const std::string& text, const std::string& title, MessageIcon icon,
                const std::vector<std::string>& buttons, int escapeButton) override {
    return ShowChoiceBox(DialogParent(), text, title, icon, buttons, escapeButton);
  }

  std::optional<std::string> ChooseFileToOpen(const std::string& title,
                                              const std::vector<FileFilter>& filters) override {
    return ChooseOpenFile(DialogParent(), title, filters);
  }

  void OpenHelp() override {
    const HelpPageSearch search =
        FindHelpPage(QCoreApplication::applicationDirPath().toStdString());
    if (!search.found) {
      MessageBox(HelpPageMissingText(search), kErrorTitle, MessageIcon::Warning,
                 MessageButtons::Ok);
      return;
    }
    const std::string& page = *search.found;
    // The desktop's handler for HTML files, started directly (no shell).
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page))))
      MessageBox(kHelpFailedText, kErrorTitle, MessageIcon::Warning, MessageButtons::Ok);
  }

  double Random() override { return random_.Next(); }

  Point CursorPos() const override {
    QPoint p = QCursor::pos();
    return {FloorDivide(p.x()), FloorDivide(p.y())};
  }

  Rect ScreenArea() const override {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return Platform::ScreenArea();
    QRect r = screen->availableGeometry();
    return Rect{FloorDivide(r.left()), FloorDivide(r.top()), FloorDivide(r.right() + 1),
                FloorDivide(r.bottom() + 1)};
  }

  Point ClientToScreen(const Window& window, Point client) const override {
    Point origin = window.Position();
    return {origin.x + client.x, origin.y + client.y};
  }

  // WindowHost -----------------------------------------------------------------------------

  int Scale() const override { return settings_.scale; }

  // A key release that came while the program worked acts at this yield, not at its settle
  // timer, which could fire only at the next yield, a whole transfer later. The events read once
  // more first bring the press of an auto-repeat that X sent with the release.
  void SettleKeyReleases() {
    auto pending = [this] {
      return std::any_of(windows_.begin(), windows_.end(),
                         [](const QtWindow* w) { return w->KeyReleasePending(); });
    };
    if (!pending()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::vector<QtWindow*> windows = windows_;  // a release may open or close a window
    for (QtWindow* w : windows)
      if (std::find(windows_.begin(), windows_.end(), w) != windows_.end()) w->SettleKeyRelease();
  }

  void WindowCreated(QtWindow* window) override { windows_.push_back(window); }

  void WindowDestroyed(QtWindow* window) override {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  }

  void ActivateAnotherWindow(QtWindow* hidden) override {
    for (QtWindow* w : windows_)
      if (w != hidden && w->Visible()) {
        w->Widget()->activateWindow();
        return;
      }
  }

  void WindowPainted(QtWindow* window) override {
    if (!settings_.printWindowId || windowIdPrinted_) return;
    windowIdPrinted_ = true;
    auto id = static_cast<unsigned long long>(window->Widget()->winId());
    // After the paint has reached the screen.
    QTimer::singleShot(0, app_.get(), [id] {
      std::printf("window %llu\n", id);
      std::fflush(stdout);
    });
  }

 private:
  struct TimerEntry {
    std::unique_ptr<QTimer> timer;
    TimerCallback onTick;
    bool firing = false;
  };

  void FireTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end() || it->second.firing) return;
    it->second.firing = true;
    TimerCallback tick = it->second.onTick;  // the callback may restart its own timer
    tick();
    it = timers_.find(id);
    if (it != timers_.end()) it->second.firing = false;
  }

  int FloorDivide(int v) const {
    int n = settings_.scale;
    return v >= 0 ? v / n : -((-v + n - 1) / n);
  }

  // Dialogs belong to the modal window when one runs, else to the first (main) window.
  QWidget* DialogParent() const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
      if ((*it)->InModalLoop()) return (*it)->Widget();
    return windows_.empty() ? nullptr : windows_.front()->Widget();
  }

  QtPlatformSettings settings_;
  std::unique_ptr<CloseSignals> closeSignals_;  // before the application: see the constructor
  std::unique_ptr<QApplication> app_;
  std::map<int, TimerEntry> timers_;
  std::vector<QtWindow*> windows_;
  FixedRandom random_;
  std::unique_ptr<QSocketNotifier> signalNotifier_;
  bool quitRequested_ = false;
  bool deviceWaitsEnded_ = false;
  bool windowIdPrinted_ = false;
  int exitCode_ = 0;
};

}  // namespace

}  // namespace sx::platform::qt

namespace sx::platform {

std::unique_ptr<Platform> CreateQtPlatform(int& argc, char** argv,
                                           const QtPlatformSettings& settings) {
  qt::PrepareQtEnvironment();
  return std::make_unique<qt::QtPlatform>(argc, argv, settings);
}

}  // namespace sx::platform
