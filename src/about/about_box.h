#pragma once
// The About box: a small shaped window, shown modally over the main window, with the star
// field and credits animation in its upper part. OK and Esc close it; a press on its lower
// panel drags it.
//
//   about::AboutBox box(platform, viewState, &mainWindow);
//   box.ShowModal();  // returns when the box is closed
//
// While it is open, `Window()` is its window (the headless platform sends script input to it
// as the modal window) and `MainWindowActive` is false.
#include <memory>

#include "about/about_animation.h"
#include "about/about_pictures.h"
#include "platform/platform.h"
#include "render/font_text.h"
#include "render/view_state.h"

namespace sx::about {

// The frame timer: about 60 frames a second, so the box takes little of the machine.
constexpr int kFrameTimerId = 61;
constexpr int kFrameIntervalMs = 16;

class AboutBox final : public platform::WindowHandler {
 public:
  // `owner` is the window the box is centred on (the main window; may be null). `state` is the
  // main window's, whose input the box holds while it is open.
  AboutBox(platform::Platform& platform, render::ViewState& state, platform::Window* owner);
  ~AboutBox() override;
  AboutBox(const AboutBox&) = delete;
  AboutBox& operator=(const AboutBox&) = delete;

  // Opens the box and runs its modal loop until it is closed. Every opening starts the
  // credits at line 1 and seeds the stars anew from the platform's random sequence.
  void ShowModal();
  // Closes the box as OK does; does nothing when it is not open or already closing.
  void Close();

  bool IsOpen() const { return open_; }
  // The box's window while it is open; nullptr otherwise.
  platform::Window* Window() { return open_ ? window_.get() : nullptr; }
  const AboutAnimation& Animation() const { return animation_; }
  int FramesShown() const { return framesShown_; }

  // WindowHandler
  void OnMouseDown(platform::MouseButton button, int x, int y) override;
  void OnMouseUp(platform::MouseButton button, int x, int y) override;
  void OnKeyUp(int keyCode) override;
  void OnCloseRequest() override { Close(); }

 private:
  void Load();
  void NextFrame();
  void WriteCredit(Surface& surface, const Rect& box, std::string_view text, Color color) const;

  platform::Platform& platform_;
  render::ViewState& state_;
  platform::Window* owner_;
  render::LoadedFont font_;
  AboutPictures pictures_;
  AboutAnimation animation_;
  std::unique_ptr<platform::Window> window_;
  bool open_ = false;
  bool closeRequested_ = false;
  bool okPressed_ = false;
  int framesShown_ = 0;
};

}  // namespace sx::about
