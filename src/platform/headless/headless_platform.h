#pragma once
// HeadlessPlatform: windows without a screen, on one virtual clock.
// The clock moves only by Advance (the script's wait), by device-request costs and, when the
// program is idle (top level or a modal loop), by a jump to the next due timer or scripted event.
// Due timers and scripted events are delivered inside Yield() and in the idle loops, in time
// order; at equal times timers fire first (in the order they were started), then scripted events.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/close_signals.h"
#include "platform/fixed_random.h"
#include "platform/platform.h"

namespace sx::platform {

// A headless run that cannot go on (unanswered dialog, failed script command): ends with exit 3.
class HeadlessRunFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Scripted events on the virtual timeline (the script runner).
class ScheduledEvents {
 public:
  virtual ~ScheduledEvents() = default;
  // Virtual time (ms since the start) at which the next event is due; nullopt when none is
  // pending now (the script has ended).
  virtual std::optional<std::uint64_t> NextDue() = 0;
  // Delivers the next event; called when NextDue() <= now.
  virtual void DeliverNext() = 0;
};

struct DialogAnswer {
  enum class Kind { Button, Text, CancelText } kind = Kind::Button;
  std::string value;  // button name ("OK", "Retry", ...) or the text
};

class HeadlessWindow;

class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform(std::uint32_t startTick, LocalTime startTime);
  ~HeadlessPlatform() override;

  // Platform
  std::unique_ptr<Window> CreateWindow(WindowHandler& handler, int width, int height) override;
  void StartTimer(int id, int intervalMs, TimerCallback onTick) override;
  void StopTimer(int id) override;
  bool TimerRunning(int id) const override;
  void Yield() override;
  int Run() override;
  void Quit(int exitCode) override;
  std::uint32_t TickCount() const override;
  LocalTime LocalNow() const override;
  void SpendDeviceTime(double ms) override;
  void NoteRealDeviceRequest() override;
  MessageResult MessageBox(const std::string& text, const std::string& title, MessageIcon icon,
                           MessageButtons buttons) override;
  std::optional<std::string> InputText(const std::string& prompt, const std::string& title,
                                       const std::string& initial) override;
  void OpenHelp() override;
  double Random() override { return random_.Next(); }
  Point CursorPos() const override { return cursor_; }
  Point ClientToScreen(const Window& window, Point client) const override;
  void SetCloseSignalHandler(std::function<void()> onSignal) override;

  // Virtual time in milliseconds since the start.
  std::uint64_t Now() const { return now_; }
  void SetEvents(ScheduledEvents* events) { events_ = events; }
  void QueueAnswer(DialogAnswer answer) { answers_.push_back(std::move(answer)); }
  void SetAutoAnswer(bool on) { autoAnswer_ = on; }
  bool QuitRequested() const { return quitRequested_; }

  // Input as a user gives it, to the window that takes input now (the modal one, else the first).
  void MovePointer(int x, int y);
  void PressButton(MouseButton button, int x, int y);
  void ReleaseButton(MouseButton button, int x, int y);
  void KeyDown(int keyCode);
  void KeyUp(int keyCode);
  // The window that takes input now, and the main (first) window; nullptr when there is none.
  Window* InputWindow() const;
  Window* MainWindow() const;
  // The window running a modal loop, if any.
  Window* ModalWindow() const;

 private:
  friend class HeadlessWindow;
  struct Timer {
    int intervalMs = 0;
    std::uint64_t due = 0;
    std::uint64_t order = 0;  // start order, for ties
    bool firing = false;
    TimerCallback onTick;
  };
  // Delivers everything due at the current time; returns true if anything was delivered.
  bool DeliverDue();
  // Time of the next due timer or scripted event, if any.
  std::optional<std::uint64_t> NextWakeUp();
  // The idle loop of the top level and of modal windows: runs until `done` says so.
  void IdleLoop(const std::function<bool()>& done);
  void RegisterWindow(HeadlessWindow* w);
  void UnregisterWindow(HeadlessWindow* w);
  void PushModal(HeadlessWindow* w) { modal_.push_back(w); }
  void PopModal(HeadlessWindow* w);
  void ShowToolTip(const HeadlessWindow& w, Point client);

  std::uint64_t now_ = 0;
  double fractionalMs_ = 0;
  std::uint32_t startTick_;
  LocalTime startTime_;
  std::map<int, Timer> timers_;
  std::uint64_t nextOrder_ = 0;
  ScheduledEvents* events_ = nullptr;
  std::deque<DialogAnswer> answers_;
  bool autoAnswer_ = false;
  bool quitRequested_ = false;
  int exitCode_ = 0;
  FixedRandom random_;
  Point cursor_;
  int buttonsDown_ = 0;
  std::string toolTipShown_;  // the tool tip showing now, empty for none
  std::vector<HeadlessWindow*> windows_;
  std::vector<HeadlessWindow*> modal_;
  std::unique_ptr<CloseSignals> closeSignals_;
};

// Parses "YYYY-MM-DD HH:MM:SS"; nullopt when malformed.
std::optional<LocalTime> ParseLocalTime(const std::string& text);
// Adds whole seconds to a local time (calendar arithmetic, no time zones).
LocalTime AddSeconds(const LocalTime& t, std::int64_t seconds);

}  // namespace sx::platform
