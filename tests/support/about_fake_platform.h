#pragma once
// A tiny Platform for About box tests: windows with a surface and a shape, periodic timers on
// a virtual clock, and a modal loop that lets the test act between timer ticks.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/fixed_random.h"
#include "platform/platform.h"

namespace sx::testing {

class AboutFakePlatform;

class AboutFakeWindow final : public platform::Window {
 public:
  AboutFakeWindow(AboutFakePlatform& platform, platform::WindowHandler& handler, int w, int h);
  ~AboutFakeWindow() override;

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
  void Refresh(const Rect&) override { ++refreshes_; }
  void BeginSystemMove() override { ++systemMoves_; }
  void RunModal() override;
  void EndModal() override { modal_ = false; }

  platform::WindowHandler& Handler() { return handler_; }
  int SystemMoves() const { return systemMoves_; }
  int Refreshes() const { return refreshes_; }

 private:
  AboutFakePlatform& platform_;
  platform::WindowHandler& handler_;
  Surface canvas_;
  Region shape_;
  std::string title_;
  Point position_;
  bool visible_ = false;
  bool modal_ = false;
  int systemMoves_ = 0;
  int refreshes_ = 0;
};

class AboutFakePlatform final : public platform::Platform {
 public:
  // Called by a modal loop before each timer tick; the test acts here (input, checks).
  // Returning false ends the loop as a quitting program would.
  using ModalStep = std::function<bool(AboutFakeWindow& modal)>;
  void OnModalStep(ModalStep step) { modalStep_ = std::move(step); }

  std::unique_ptr<platform::Window> CreateWindow(platform::WindowHandler& handler, int width,
                                                 int height) override;
  void StartTimer(int id, int intervalMs, platform::TimerCallback onTick) override;
  void StopTimer(int id) override { timers_.erase(id); }
  bool TimerRunning(int id) const override { return timers_.count(id) != 0; }
  void Yield() override {
    ++yields_;
    if (onYield_) onYield_();
  }
  void OnYield(std::function<void()> hook) { onYield_ = std::move(hook); }
  int Run() override { return 0; }
  void Quit(int) override {}
  std::uint32_t TickCount() const override { return static_cast<std::uint32_t>(now_); }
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
  double Random() override { return random_.Next(); }
  Point CursorPos() const override { return {}; }
  Point ClientToScreen(const platform::Window& w, Point c) const override {
    return {w.Position().x + c.x, w.Position().y + c.y};
  }

  std::uint64_t Now() const { return now_; }
  int Yields() const { return yields_; }
  int TimerInterval(int id) const;
  const std::vector<AboutFakeWindow*>& Windows() const { return windows_; }

 private:
  friend class AboutFakeWindow;
  struct Timer {
    int intervalMs;
    std::uint64_t due;
    platform::TimerCallback onTick;
  };
  // Runs the modal loop of `w` until it ends; false when nothing can happen any more.
  void ModalLoop(AboutFakeWindow& w, const bool& running);

  std::uint64_t now_ = 0;
  int yields_ = 0;
  std::map<int, Timer> timers_;
  std::vector<AboutFakeWindow*> windows_;
  ModalStep modalStep_;
  std::function<void()> onYield_;
  platform::FixedRandom random_;
};

}  // namespace sx::testing
