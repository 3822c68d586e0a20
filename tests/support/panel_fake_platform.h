#pragma once
// A platform and a panel host for the control-panel input tests: timers on a clock advanced by
// hand, a pointer placed by hand, queued text-prompt answers; the host records every call.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/shared_state.h"
#include "mainwindow/panel_host.h"
#include "mainwindow/panel_input.h"
#include "support/stub_platform.h"

namespace sx::testing {

class PanelFakePlatform final : public StubPlatform {
 public:
  void StartTimer(int id, int intervalMs, platform::TimerCallback onTick) override {
    timers_.Start(id, intervalMs, now_, std::move(onTick));
  }
  void StopTimer(int id) override { timers_.Stop(id); }
  bool TimerRunning(int id) const override { return timers_.Running(id); }
  std::uint32_t TickCount() const override { return static_cast<std::uint32_t>(now_); }
  std::optional<std::string> InputText(const std::string& prompt, const std::string& title,
                                       const std::string& initial) override;
  Point CursorPos() const override { return cursor_; }

  // Moves the clock by ms, firing every timer that falls due on the way, in time order; a
  // timer restarted from its own tick counts its new interval from that tick.
  void Advance(std::int64_t ms);
  std::int64_t Now() const { return now_; }
  int IntervalOf(int id) const { return timers_.Interval(id).value_or(0); }  // 0: not running

  void SetCursor(Point screen) { cursor_ = screen; }

  struct Prompt {
    std::string prompt, title, initial;
  };
  void QueueInput(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
  const std::vector<Prompt>& Prompts() const { return prompts_; }

 private:
  std::int64_t now_ = 0;
  TimerTable<std::int64_t> timers_;
  Point cursor_{};
  std::deque<std::optional<std::string>> answers_;
  std::vector<Prompt> prompts_;
};

// Records every call as one line ("button 3 1 7", "options 1", "edit 8" ...), in order.
class PanelFakeHost final : public mainwindow::PanelHost {
 public:
  bool OperationInProgress() const override { return inProgress; }
  Point ClientOrigin() const override { return origin; }
  void DrawPanelButton(render::Bevel look, render::ItemFamily family, int item) override;
  void DrawOptionPanel(engine::Mode mode) override;
  void DrawStepSelector() override { calls.push_back("selector"); }
  void DrawRetryReadout() override { calls.push_back("retry"); }
  void ShowCloseButton(bool lit) override;
  void ShowDiskButton(bool lit) override;
  void ShowViewButton(render::View view, bool lit) override;
  void DrawTransferCells(int track, int head, int sector, engine::SectorTestCode code) override;
  void SelectMode(engine::Mode mode) override;
  void SetGoPressed(bool pressed) override;
  void EditAction(engine::EditRequest request) override;

  // Calls recorded so far that start with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  bool inProgress = false;
  Point origin{};
  std::vector<std::string> calls;
  std::function<void(engine::Mode)> onSelectMode;
};

// The panel input over the fakes, with the window's client top-left at a screen point that is
// not (0, 0), so that the pointer mapping is exercised. Points are client pixels.
struct PanelRig {
  static constexpr Point kOrigin{200, 100};
  PanelRig() { host.origin = kOrigin; }

  void PointAt(Point client) { platform.SetCursor({client.x + kOrigin.x, client.y + kOrigin.y}); }
  bool Press(Point client) {
    PointAt(client);
    return input.MouseDown(client);
  }
  bool Release(Point client) {
    PointAt(client);
    return input.MouseUp(client);
  }
  void Click(Point client) {
    Press(client);
    Release(client);
  }
  // Client point of a panel point in the current view.
  Point Panel(int x, int y) const;

  PanelFakePlatform platform;
  PanelFakeHost host;
  render::WindowState state;
  mainwindow::PanelInput input{platform, state, host};
};

}  // namespace sx::testing
