/*
 * Simulates windows, input, timers and dialogs on a virtual millisecond clock, now_, and prints
 * dialogs and tool tips to standard output. Yield and IdleLoop both work through DeliverDue; only
 * IdleLoop moves the clock on to the next due time when nothing is ready. Windows enter windows_
 * when built and leave it when destroyed, and a modal one also sits on modal_, which decides where
 * input goes. Dialogs take their answers from answers_, so these must be queued before the dialog
 * opens unless automatic answers are on.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstdio>

namespace sx::platform {

// Keeps a window's state in plain members and shows nothing on a screen. The platform must outlive
// it, because the destructor unregisters there.
class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessPlatform& platform, WindowHandler& handler, int width, int height)
      : platform_(platform), handler_(handler), canvas_(width, height) {
    platform_.RegisterWindow(this);
  }
  ~HeadlessWindow() override { platform_.UnregisterWindow(this); }

  Surface& Canvas() override { return canvas_; }
  void SetClientSize(int width, int height) override { canvas_.Resize(width, height); }
  void SetShape(const Region& shape) override { shape_ = shape; }
  const Region& Shape() const override { return shape_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  const std::string& Title() const override { return title_; }
  void Move(int x, int y) override { position_ = {x, y}; }
  Point Position() const override { return position_; }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }
  void Refresh(const Rect&) override {}
  void BeginSystemMove() override {}
  void SetToolTips(std::vector<ToolTipArea> areas) override { toolTips_ = std::move(areas); }
  const std::vector<ToolTipArea>& ToolTips() const { return toolTips_; }
  void RunModal() override {
    modalRunning_ = true;
    visible_ = true;
    // Being on modal_ sends input here until the loop ends. The loop tests modalRunning_ between
    // deliveries, so EndModal takes effect only once the current callback returns; Quit, or having
    // nothing left to wait for, ends the loop too.
    platform_.PushModal(this);
    platform_.IdleLoop([this] { return !modalRunning_; });
    platform_.PopModal(this);
  }
  void EndModal() override { modalRunning_ = false; }

  WindowHandler& Handler() { return handler_; }

 private:
  HeadlessPlatform& platform_;
  WindowHandler& handler_;
  Surface canvas_;
  Region shape_;
  std::string title_;
  Point position_;
  bool visible_ = false;
  bool modalRunning_ = false;
  std::vector<ToolTipArea> toolTips_;
};

HeadlessPlatform::HeadlessPlatform(std::uint32_t startTick, LocalTime startTime)
    : startTick_(startTick), startTime_(startTime) {}

HeadlessPlatform::~HeadlessPlatform() = default;

std::unique_ptr<Window> HeadlessPlatform::CreateWindow(WindowHandler& handler, int width,
                                                       int height) {
  return std::make_unique<HeadlessWindow>(*this, handler, width, height);
}

void HeadlessPlatform::RegisterWindow(HeadlessWindow* w) {
  windows_.push_back(w);
}

// Also leaves modal_, so a window destroyed inside its modal loop is not left there as a dangling
// pointer.
void HeadlessPlatform::UnregisterWindow(HeadlessWindow* w) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
  PopModal(w);
}

void HeadlessPlatform::PopModal(HeadlessWindow* w) {
  modal_.erase(std::remove(modal_.begin(), modal_.end(), w), modal_.end());
}

Window* HeadlessPlatform::MainWindow() const {
  return windows_.empty() ? nullptr : windows_.front();
}
Window* HeadlessPlatform::ModalWindow() const {
  return modal_.empty() ? nullptr : modal_.back();
}
Window* HeadlessPlatform::InputWindow() const {
  return ModalWindow() ? ModalWindow() : MainWindow();
}

// Reuses the entry of a running id, so a restart replaces its interval and callback and gets a
// fresh order, placing it behind others due at the same time.
void HeadlessPlatform::StartTimer(int id, int intervalMs, TimerCallback onTick) {
  Timer& t = timers_[id];
  // With an interval of 0 the timer would be due again at the same now_, and Yield would never
  // finish.
  t.intervalMs = std::max(1, intervalMs);
  t.due = now_ + static_cast<std::uint64_t>(t.intervalMs);
  t.order = nextOrder_++;
  t.firing = false;  // a timer restarted from its own callback is a new timer
  t.onTick = std::move(onTick);
}

void HeadlessPlatform::StopTimer(int id) {
  timers_.erase(id);
}

bool HeadlessPlatform::TimerRunning(int id) const {
  return timers_.count(id) != 0;
}

void HeadlessPlatform::SetCloseSignalHandler(std::function<void()> onSignal) {
  Platform::SetCloseSignalHandler(std::move(onSignal));
  // Created only on the first call, so until a handler is set the signals keep their usual effect;
  // later calls just replace the handler.
  if (!closeSignals_) closeSignals_ = std::make_unique<CloseSignals>();
}

// Delivers at most one item and returns whether it did, so callers loop. Close signals come first,
// whatever the virtual time.
bool HeadlessPlatform::DeliverDue() {
  if (closeSignals_ && closeSignals_->TakePending() && closeSignalHandler_) {
    closeSignalHandler_();
    return true;
  }
  // The earliest due timer (ties: start order) that is not already running its callback.
  int timerId = 0;
  const Timer* best = nullptr;
  for (const auto& [id, t] : timers_) {
    // A firing timer is passed over, so a Yield or modal loop inside its callback cannot enter
    // that callback again.
    if (t.firing || t.due > now_) continue;
    if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) {
      best = &t;
      timerId = id;
    }
  }
  std::optional<std::uint64_t> scriptDue = events_ ? events_->NextDue() : std::nullopt;
  bool scriptReady = scriptDue && *scriptDue <= now_;
  // With a timer and an event both due at 200 the timer goes first; with the event at 150 the
  // event does, even if both are overdue.
  if (best && (!scriptReady || best->due <= *scriptDue)) {
    // At an interval of 100, a timer due at 100 but reached at 350 is next due at 450; the ticks
    // for 200 and 300 are dropped.
    Timer& t = timers_[timerId];
    // An overdue timer fires once and is rescheduled from the current time.
    t.due = now_ + static_cast<std::uint64_t>(t.intervalMs);
    t.firing = true;
    std::uint64_t order = t.order;
    TimerCallback tick = t.onTick;  // the callback may stop or restart its own timer
    tick();
    // A changed order means the callback restarted the timer, whose new entry must keep its own
    // firing flag; a stopped timer is no longer found.
    auto it = timers_.find(timerId);
    if (it != timers_.end() && it->second.order == order) it->second.firing = false;
    return true;
  }
  if (scriptReady) {
    events_->DeliverNext();
    return true;
  }
  return false;
}

// Does not skip ahead in time, but a callback that spends device time moves now_, so more can fall
// due before this returns.
void HeadlessPlatform::Yield() {
  while (!quitRequested_ && DeliverDue()) {
  }
}

std::optional<std::uint64_t> HeadlessPlatform::NextWakeUp() {
  std::optional<std::uint64_t> next;
  for (const auto& [id, t] : timers_)
    if (!t.firing && (!next || t.due < *next)) next = t.due;
  if (events_)
    if (auto due = events_->NextDue(); due && (!next || *due < *next)) next = due;
  return next;
}

void HeadlessPlatform::IdleLoop(const std::function<bool()>& done) {
  while (!quitRequested_ && !done()) {
    if (DeliverDue()) continue;
    std::optional<std::uint64_t> next = NextWakeUp();
    if (!next) return;  // nothing can ever happen again
    // The clock jumps instead of waiting: from 0 with the next timer at 1000 it goes straight to
    // 1000. The max keeps it from running backwards.
    now_ = std::max(now_, *next);
  }
}

int HeadlessPlatform::Run() {
  IdleLoop([] { return false; });
  return exitCode_;
}

void HeadlessPlatform::Quit(int exitCode) {
  quitRequested_ = true;
  exitCode_ = exitCode;
}

// The cast wraps at 2^32 like a 32-bit tick counter: a start of 4294967290 plus 10 ms gives 4.
std::uint32_t HeadlessPlatform::TickCount() const {
  return static_cast<std::uint32_t>(startTick_ + now_);
}

LocalTime HeadlessPlatform::LocalNow() const {
  return AddSeconds(startTime_, static_cast<std::int64_t>(now_ / 1000));
}

void HeadlessPlatform::SpendDeviceTime(double ms) {
  if (ms <= 0) return;
  fractionalMs_ += ms;
  auto whole = static_cast<std::uint64_t>(fractionalMs_);
  fractionalMs_ -= static_cast<double>(whole);
  now_ += whole;
}

void HeadlessPlatform::NoteRealDeviceRequest() {
  now_ += 1;
}

namespace {

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"')
      out += "\\\"";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

struct ButtonName {
  MessageResult result;
  const char* name;
};

// The first entry is the one automatic answers pick (Yes for YesNo, Abort for AbortRetryIgnore),
// so the order matters. Queued answers must match a name exactly.
std::vector<ButtonName> ButtonsOf(MessageButtons buttons) {
  using R = MessageResult;
  switch (buttons) {
    case MessageButtons::Ok:
      return {{R::Ok, "OK"}};
    case MessageButtons::OkCancel:
      return {{R::Ok, "OK"}, {R::Cancel, "Cancel"}};
    case MessageButtons::AbortRetryIgnore:
      return {{R::Abort, "Abort"}, {R::Retry, "Retry"}, {R::Ignore, "Ignore"}};
    case MessageButtons::YesNo:
      return {{R::Yes, "Yes"}, {R::No, "No"}};
    case MessageButtons::YesNoCancel:
      return {{R::Yes, "Yes"}, {R::No, "No"}, {R::Cancel, "Cancel"}};
    case MessageButtons::RetryCancel:
      return {{R::Retry, "Retry"}, {R::Cancel, "Cancel"}};
  }
  return {{R::Ok, "OK"}};
}

}  // namespace

MessageResult HeadlessPlatform::MessageBox(const std::string& text, const std::string& title,
                                           MessageIcon, MessageButtons buttons) {
  std::vector<ButtonName> choices = ButtonsOf(buttons);
  std::string what = "message \"" + Escape(title) + "\" \"" + Escape(text) + "\"";
  const ButtonName* chosen = nullptr;
  // A queued answer goes before the automatic one and is used up even if it fits no button.
  if (!answers_.empty()) {
    DialogAnswer answer = answers_.front();
    answers_.pop_front();
    for (const ButtonName& b : choices)
      if (answer.kind == DialogAnswer::Kind::Button && answer.value == b.name) chosen = &b;
    if (!chosen) throw HeadlessRunFailed(what + ": the queued answer is not one of its buttons");
  } else if (autoAnswer_) {
    chosen = &choices.front();
  } else {
    throw HeadlessRunFailed(what + ": no answer queued");
  }
  std::printf("%s -> %s\n", what.c_str(), chosen->name);
  std::fflush(stdout);
  return chosen->result;
}

std::optional<std::string> HeadlessPlatform::InputText(const std::string& prompt,
                                                       const std::string& title,
                                                       const std::string&) {
  std::string what = "input \"" + Escape(title) + "\" \"" + Escape(prompt) + "\"";
  std::optional<std::string> result;
  if (!answers_.empty()) {
    DialogAnswer answer = answers_.front();
    answers_.pop_front();
    if (answer.kind == DialogAnswer::Kind::Button)
      throw HeadlessRunFailed(what + ": the queued answer is a button, not a text");
    // CancelText leaves the result empty, as automatic answering does, so a cancel stays distinct
    // from an empty text.
    if (answer.kind == DialogAnswer::Kind::Text) result = answer.value;
  } else if (!autoAnswer_) {
    throw HeadlessRunFailed(what + ": no answer queued");
  }
  if (result)
    std::printf("%s -> \"%s\"\n", what.c_str(), Escape(*result).c_str());
  else
    std::printf("%s -> cancel\n", what.c_str());
  std::fflush(stdout);
  return result;
}

void HeadlessPlatform::OpenHelp() {
  std::printf("help\n");
  std::fflush(stdout);
}

Point HeadlessPlatform::ClientToScreen(const Window& window, Point client) const {
  Point origin = window.Position();
  return {origin.x + client.x, origin.y + client.y};
}

static HeadlessWindow* AsHeadless(Window* w) {
  return static_cast<HeadlessWindow*>(w);
}

void HeadlessPlatform::MovePointer(int x, int y) {
  HeadlessWindow* w = AsHeadless(InputWindow());
  if (!w) return;
  cursor_ = ClientToScreen(*w, {x, y});
  w->Handler().OnMouseMove(buttonsDown_, x, y);
  ShowToolTip(*w, {x, y});
}

// A tool tip shows when the pointer comes onto an area with no button held, as the window
// system shows one; moving within the area, or onto another with the same text, shows nothing.
void HeadlessPlatform::ShowToolTip(const HeadlessWindow& w, Point client) {
  const std::string* text = ToolTipAt(w.ToolTips(), client);
  if (buttonsDown_ != 0) return;
  std::string now = text ? *text : std::string();
  if (now == toolTipShown_) return;
  // Stored even when empty, so leaving an area and coming back prints its text again.
  toolTipShown_ = now;
  if (now.empty()) return;
  std::printf("tooltip \"%s\"\n", Escape(now).c_str());
  std::fflush(stdout);
}

void HeadlessPlatform::PressButton(MouseButton button, int x, int y) {
  HeadlessWindow* w = AsHeadless(InputWindow());
  if (!w) return;
  cursor_ = ClientToScreen(*w, {x, y});
  toolTipShown_.clear();  // a press hides the tool tip
  buttonsDown_ |= static_cast<int>(button);
  w->Handler().OnMouseDown(button, x, y);
}

void HeadlessPlatform::ReleaseButton(MouseButton button, int x, int y) {
  HeadlessWindow* w = AsHeadless(InputWindow());
  if (!w) return;
  cursor_ = ClientToScreen(*w, {x, y});
  buttonsDown_ &= ~static_cast<int>(button);
  w->Handler().OnMouseUp(button, x, y);
}

void HeadlessPlatform::KeyDown(int keyCode) {
  if (HeadlessWindow* w = AsHeadless(InputWindow())) w->Handler().OnKeyDown(keyCode);
}

void HeadlessPlatform::KeyUp(int keyCode) {
  if (HeadlessWindow* w = AsHeadless(InputWindow())) w->Handler().OnKeyUp(keyCode);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
static std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, which puts a leap day last; 1970-01-01 becomes day 306 of year
  // 1969 and comes out as 0.
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

static void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing; the last day of an era, 146096, would otherwise give
  // year 400 instead of 399.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

LocalTime AddSeconds(const LocalTime& t, std::int64_t seconds) {
  std::int64_t total = DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 +
                       t.minute * 60 + t.second + seconds;
  // Rounds down so that rest is never negative: a total of -1 is day -1 with 86399 seconds,
  // 23:59:59.
  std::int64_t days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
  std::int64_t rest = total - days * 86400;
  LocalTime out;
  CivilFromDays(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

std::optional<LocalTime> ParseLocalTime(const std::string& text) {
  LocalTime t;
  char tail = 0;
  // The extra %c catches trailing characters: they make the count 7, while a short text gives
  // fewer than 6.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &tail) != 6)
    return std::nullopt;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first because it indexes kDays; February passes with 29 here and is
  // settled below.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] || t.hour > 23 ||
      t.minute > 59 || t.second > 59 || t.hour < 0 || t.minute < 0 || t.second < 0)
    return std::nullopt;
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  if (t.month == 2 && t.day == 29 && !leap) return std::nullopt;
  return t;
}

}  // namespace sx::platform
