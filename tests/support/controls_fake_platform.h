#pragma once
// A platform for the control tests: timers that run only when a test fires them, a tick
// counter the test sets, a pointer the test moves, a window origin on the screen, and a count
// of yields. No windows are created; ControlsFakeWindow stands in for a host window.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace sx::testing {

class ControlsFakeWindow final : public platform::Window {
 public:
  ControlsFakeWindow(int width, int height) : canvas_(width, height) {}
  Surface& Canvas() override { return canvas_; }
  void SetClientSize(int width, int height) override { canvas_.Resize(width, height); }
  void SetShape(const Region& shape) override { shape_ = shape; }
  const Region& Shape() const override { return shape_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  const std::string& Title() const override { return title_; }
  void Move(int screenX, int screenY) override { position_ = {screenX, screenY}; }
  Point Position() const override { return position_; }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }
  void Refresh(const Rect&) override { ++refreshes_; }
  void BeginSystemMove() override {}
  void RunModal() override {}
  void EndModal() override {}
  int Refreshes() const { return refreshes_; }

 private:
  Surface canvas_;
  Region shape_;
  std::string title_;
  Point position_{};
  bool visible_ = false;
  int refreshes_ = 0;
};

class ControlsFakePlatform final : public platform::Platform {
 public:
  std::unique_ptr<platform::Window> CreateWindow(platform::WindowHandler&, int, int) override {
    return nullptr;
  }
  void StartTimer(int id, int intervalMs, platform::TimerCallback onTick) override;
  void StopTimer(int id) override { timers_.erase(id); }
  bool TimerRunning(int id) const override { return timers_.count(id) != 0; }
  void Yield() override;
  int Run() override { return 0; }
  void Quit(int) override {}
  std::uint32_t TickCount() const override { return tick_; }
  platform::LocalTime LocalNow() const override { return {}; }
  void SpendDeviceTime(double) override {}
  void NoteRealDeviceRequest() override {}
  platform::MessageResult MessageBox(const std::string&, const std::string&, platform::MessageIcon,
                                     platform::MessageButtons) override {
    return platform::MessageResult::Ok;
  }
  std::optional<std::string> InputText(const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  void OpenHelp() override {}
  double Random() override { return 0.5; }
  Point CursorPos() const override { return pointer_; }
  // The window's client origin sits at the window's Position() on the screen.
  Point ClientToScreen(const platform::Window& window, Point client) const override;

  // Runs one tick of a running timer; false when it does not run.
  bool FireTimer(int id);
  std::optional<int> TimerInterval(int id) const;
  void SetTick(std::uint32_t tick) { tick_ = tick; }
  void AdvanceTick(std::uint32_t ms) { tick_ += ms; }
  void MovePointer(int screenX, int screenY) { pointer_ = {screenX, screenY}; }
  int Yields() const { return yields_; }
  void OnYield(std::function<void()> fn) { onYield_ = std::move(fn); }

 private:
  struct Timer {
    int intervalMs = 0;
    platform::TimerCallback onTick;
  };
  std::map<int, Timer> timers_;
  std::uint32_t tick_ = 0;
  Point pointer_{};
  int yields_ = 0;
  std::function<void()> onYield_;
};

}  // namespace sx::testing
