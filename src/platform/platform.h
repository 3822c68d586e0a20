#pragma once
// The window system as the program needs it, nothing more: windows that show a Surface and take
// a shape, input events, timers, a clock, the yield, the standard dialogs, help and random
// numbers. QtPlatform shows real windows; HeadlessPlatform runs on a virtual clock.
// The standard dialogs are the window system's own (QMessageBox, QInputDialog, QFileDialog).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/host.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::platform {

enum class MouseButton { Left = 1, Right = 2 };

// Key codes as the handlers compare them (the classic virtual-key numbers).
namespace key {
constexpr int kReturn = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
// Letters are their upper-case ASCII codes, 'A'..'Z'.
}  // namespace key

// A window-system tool tip: `text` shows when the pointer rests on `area` (client pixels).
struct ToolTipArea {
  Rect area;
  std::string text;
};

// The text of the first area that holds the point, or nullptr.
inline const std::string* ToolTipAt(const std::vector<ToolTipArea>& areas, Point p) {
  for (const ToolTipArea& a : areas)
    if (a.area.Contains(p.x, p.y)) return &a.text;
  return nullptr;
}

// Receives the input of one window. Coordinates are client pixels of that window's surface.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  virtual void OnMouseDown(MouseButton, int /*x*/, int /*y*/) {}
  virtual void OnMouseUp(MouseButton, int /*x*/, int /*y*/) {}
  virtual void OnMouseMove(int /*buttons*/, int /*x*/, int /*y*/) {}
  virtual void OnKeyDown(int /*keyCode*/) {}
  virtual void OnKeyUp(int /*keyCode*/) {}
  // The window system asks the window to close (window manager, Alt+F4).
  virtual void OnCloseRequest() {}
};

class Window {
 public:
  virtual ~Window() = default;
  // The persistent image of the client area. Its size is the client size.
  virtual Surface& Canvas() = 0;
  virtual void SetClientSize(int width, int height) = 0;
  // Union of rectangles in client pixels; an empty region means the whole client area.
  virtual void SetShape(const Region& shape) = 0;
  virtual const Region& Shape() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual const std::string& Title() const = 0;
  virtual void Move(int screenX, int screenY) = 0;
  virtual Point Position() const = 0;  // screen position of the client's top-left
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  // Shows the changed pixels now.
  virtual void Refresh(const Rect& changed) = 0;
  void Refresh() { Refresh(Canvas().Bounds()); }
  // Starts moving the window with the pointer (the button is held down).
  virtual void BeginSystemMove() = 0;
  // The window's icon, for the desktop's task bar and window list.
  virtual void SetIcon(const Surface& picture) { (void)picture; }
  // The pointer's look over this window: a picture (kPointerTransparent pixels see-through) with
  // its hot spot, or nullptr for the standard arrow.
  virtual void SetPointer(const Surface* picture, Point hotspot) {
    (void)picture;
    (void)hotspot;
  }
  // The window's tool tips, replacing those set before; where areas overlap the first wins.
  virtual void SetToolTips(std::vector<ToolTipArea> areas) { (void)areas; }
  // Runs a modal loop until EndModal is called; other windows get no input meanwhile.
  virtual void RunModal() = 0;
  virtual void EndModal() = 0;
};

// Pixels of this colour in a pointer picture are see-through.
constexpr Color kPointerTransparent = 0xFF00FF;

// The question boxes, the time of day and the timers are the engine's host's.
using engine::LocalTime;
using engine::MessageButtons;
using engine::MessageIcon;
using engine::MessageResult;
using engine::TimerCallback;

// One entry of a file chooser's type list: "Disk images" with patterns such as "*.img".
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// The platform is the engine's host (Yield, StartTimer, StopTimer, LocalNow, MessageBox) and
// through it the clock of the disk layer (TickCount, SpendDeviceTime, NoteRealDeviceRequest).
class Platform : public engine::Host {
 public:
  ~Platform() override = default;

  virtual std::unique_ptr<Window> CreateWindow(WindowHandler& handler, int width, int height) = 0;

  virtual bool TimerRunning(int id) const = 0;

  // The top-level event loop; returns the exit code given to Quit.
  virtual int Run() = 0;
  virtual void Quit(int exitCode) = 0;

  // The program is closing: what is left of modelled device time is not waited out any more.
  virtual void EndDeviceWaits() {}

  virtual std::optional<std::string> InputText(const std::string& prompt, const std::string& title,
                                               const std::string& initial) = 0;
  // A question with buttons of the caller's own, asked before any window of the program is up
  // (the start-up's choice). Returns the index of the button chosen; Esc and the window's close
  // button answer `escapeButton`. A platform without the window system's dialogs answers that.
  virtual int AskChoice(const std::string& text, const std::string& title, MessageIcon icon,
                        const std::vector<std::string>& buttons, int escapeButton) {
    (void)text;
    (void)title;
    (void)icon;
    (void)buttons;
    return escapeButton;
  }
  // The window system's chooser of a file to open, the first filter selected: the path chosen,
  // or nullopt when cancelled (always, on a platform without the window system's dialogs).
  virtual std::optional<std::string> ChooseFileToOpen(const std::string& title,
                                                      const std::vector<FileFilter>& filters) {
    (void)title;
    (void)filters;
    return std::nullopt;
  }
  virtual void OpenHelp() = 0;
  // Uniform in [0, 1), from a fixed seed: the same sequence at every start.
  virtual double Random() = 0;
  // Pointer position in screen coordinates.
  virtual Point CursorPos() const = 0;
  // The screen's available area, for placing windows (the headless screen is 1024 x 768).
  virtual Rect ScreenArea() const { return Rect{0, 0, 1024, 768}; }
  // Window-to-screen conversion for the given window's client coordinates.
  virtual Point ClientToScreen(const Window& window, Point client) const = 0;

  // SIGINT and SIGTERM call `onSignal` on the program's thread, from the event loop.
  virtual void SetCloseSignalHandler(std::function<void()> onSignal) {
    closeSignalHandler_ = std::move(onSignal);
  }

 protected:
  std::function<void()> closeSignalHandler_;
};

}  // namespace sx::platform
