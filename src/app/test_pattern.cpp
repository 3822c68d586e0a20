/*
 * Shows a shaped checkerboard window and prints a line for each input event it receives.
 * RunTestPattern opens the window and enters the platform's loop, which calls the handlers of
 * PatternWindow; some keys also try out a message box, a text prompt, the timer count or a nested
 * modal window. Every way of ending goes through Close, which stops the timer and quits the loop.
 */
#include "app/test_pattern.h"

#include <cstdio>
#include <string>

namespace sx {

Color TestPatternColor(int x, int y) {
  // The parity of cell column plus cell row picks the colour: (8, 0) is in cell 1 + 0, odd and
  // light; (8, 8) is in 1 + 1, even and dark.
  return ((x / kPatternCell + y / kPatternCell) % 2 == 0) ? kPatternDark : kPatternLight;
}

void DrawTestPattern(Surface& surface) {
  for (int y = 0; y < surface.Height(); ++y)
    for (int x = 0; x < surface.Width(); ++x)
      surface.SetPixel(x, y, TestPatternColor(x, y));
}

// The four rectangles do not overlap: the strips above and below span the full width, the side
// pieces only the hole's height. Their areas are 18000 + 30000 + 4000 + 6400 = 58400 pixels, which
// is 300 x 200 less the 40 x 40 hole.
Region TestPatternShape() {
  const Rect& h = kPatternHole;
  Region shape;
  shape.Add(Rect{0, 0, kPatternWidth, h.top});                  // above the hole
  shape.Add(Rect{0, h.bottom, kPatternWidth, kPatternHeight});  // below it
  shape.Add(Rect{0, h.top, h.left, h.bottom});                  // left of it
  shape.Add(Rect{h.right, h.top, kPatternWidth, h.bottom});     // right of it
  return shape;
}

namespace {

// Output to a pipe is normally buffered in blocks, so without the flush a waiting test would not
// see the line in time.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A small window run modally over the pattern; a click closes it.
class ModalWindow final : public platform::WindowHandler {
 public:
  ModalWindow(platform::Platform& platform, Point screen)
      : window_(platform.CreateWindow(*this, kPatternModalWidth, kPatternModalHeight)) {
    window_->Canvas().Clear(kPatternModalColor);
    window_->SetTitle("Sectorix test modal");
    window_->Move(screen.x, screen.y);
  }
  void Run() {
    Say("modal open");
    // Blocks until OnMouseDown calls EndModal, so the second line is printed only after the click.
    window_->RunModal();
    Say("modal closed");
  }
  void OnMouseDown(platform::MouseButton, int, int) override {
    window_->EndModal();
    window_->Hide();
  }

 private:
  std::unique_ptr<platform::Window> window_;
};

class PatternWindow final : public platform::WindowHandler {
 public:
  explicit PatternWindow(platform::Platform& platform) : platform_(platform) {}

  void Open() {
    window_ = platform_.CreateWindow(*this, kPatternWidth, kPatternHeight);
    DrawTestPattern(window_->Canvas());
    window_->SetShape(TestPatternShape());
    window_->SetTitle("Sectorix test pattern");
    Rect screen = platform_.ScreenArea();
    // Adding the area's own origin matters when it does not start at 0. A 1920 x 1080 area at (0,
    // 0) puts the window at (810, 440).
    window_->Move(screen.left + (screen.Width() - kPatternWidth) / 2,
                  screen.top + (screen.Height() - kPatternHeight) / 2);
    window_->Show();
    window_->Refresh();
    // Both callbacks capture this, so the object must live while the loop runs; RunTestPattern
    // keeps it on its stack until Run returns.
    platform_.StartTimer(kPatternTimerId, kPatternTimerMs, [this] { ++ticks_; });
    platform_.SetCloseSignalHandler([this] { Close(); });
  }

  void OnMouseDown(platform::MouseButton button, int x, int y) override {
    if (button == platform::MouseButton::Left) {
      Say("click " + std::to_string(x) + " " + std::to_string(y));
    } else {
      Say("move " + std::to_string(x) + " " + std::to_string(y));
      window_->BeginSystemMove();
    }
  }

  void OnMouseUp(platform::MouseButton, int x, int y) override {
    Say("release " + std::to_string(x) + " " + std::to_string(y));
  }

  void OnKeyDown(int keyCode) override { Say("keydown " + std::to_string(keyCode)); }

  // Keys act on release, so the keyup line always comes before any output of the action itself.
  void OnKeyUp(int keyCode) override {
    Say("keyup " + std::to_string(keyCode));
    switch (keyCode) {
      case 'Q':
        Close();
        break;
      case 'M':
        Say(std::string("message -> ") +
            ButtonName(platform_.MessageBox("Test message.", "Error",
                                            platform::MessageIcon::Warning,
                                            platform::MessageButtons::AbortRetryIgnore)));
        break;
      case 'T':
        // An empty text that was accepted still counts as input and prints empty quotes; only a
        // missing value is a cancel.
        if (auto text = platform_.InputText("Test prompt:", "Sectorix", "initial"))
          Say("input -> \"" + *text + "\"");
        else
          Say("input -> cancel");
        break;
      case 'H':
        platform_.OpenHelp();
        Say("help");
        break;
      case 'K':
        Say("ticks " + std::to_string(ticks_));
        break;
      case 'W': {
        // Read at each key release, so the modal window opens beside the pattern even after it was
        // moved.
        Point origin = window_->Position();
        ModalWindow modal(platform_,
                          {origin.x + kPatternModalOffset.x, origin.y + kPatternModalOffset.y});
        modal.Run();
        break;
      }
      default:
        break;
    }
  }

  void OnCloseRequest() override { Close(); }

 private:
  static const char* ButtonName(platform::MessageResult r) {
    using R = platform::MessageResult;
    switch (r) {
      case R::Ok:
        return "OK";
      case R::Cancel:
        return "Cancel";
      case R::Abort:
        return "Abort";
      case R::Retry:
        return "Retry";
      case R::Ignore:
        return "Ignore";
      case R::Yes:
        return "Yes";
      case R::No:
        return "No";
    }
    // Reached only by a value outside the enumerators, as the switch has no default.
    return "?";
  }

  void Close() {
    platform_.StopTimer(kPatternTimerId);
    platform_.Quit(0);
  }

  platform::Platform& platform_;
  std::unique_ptr<platform::Window> window_;
  int ticks_ = 0;
};

}  // namespace

int RunTestPattern(platform::Platform& platform) {
  PatternWindow pattern(platform);
  pattern.Open();
  return platform.Run();
}

}  // namespace sx
