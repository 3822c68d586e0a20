/*
 * Runs a modal, shaped window whose upper part is repainted by a timer. ShowModal owns the whole
 * cycle: it yields, builds the window through Load, paints a first frame, starts the timer and
 * stays in the modal loop. The input handlers end that loop through Close, which hides the window
 * but leaves the object alive; ShowModal destroys it once the loop has returned.
 */
#include "about/about_box.h"

#include <cstdio>

#include "about/mask_region.h"

namespace sx::about {
namespace {

constexpr Rect kFieldArea{0, 0, kAboutWidth, kFieldHeight};
constexpr Color kMaskTransparent = Rgb(0xFF, 0xFF, 0xFF);

}  // namespace

// pictures_ must be built before animation_, which keeps a reference to it; the declaration order
// in the class decides that.
AboutBox::AboutBox(platform::Platform& platform, render::ViewState& state, platform::Window* owner)
    : platform_(platform),
      state_(state),
      owner_(owner),
      font_(render::LoadCreditFont()),
      pictures_(DrawAboutPictures()),
      animation_(
          pictures_, [&platform] { return platform.Random(); },
          [this](Surface& s, const Rect& box, std::string_view text, Color color) {
            WriteCredit(s, box, text, color);
          }) {
  if (!font_.notice.empty()) std::fprintf(stderr, "%s\n", font_.notice.c_str());
}

AboutBox::~AboutBox() {
  platform_.StopTimer(kFrameTimerId);
}

void AboutBox::WriteCredit(Surface& surface, const Rect& box, std::string_view text,
                           Color color) const {
  if (font_.font) font_.font->DrawCentered(surface, box, text, color);
}

void AboutBox::Load() {
  window_ = platform_.CreateWindow(*this, kAboutWidth, kAboutHeight);
  window_->SetTitle("About Sectorix");
  window_->SetShape(ClientShape(pictures_.outlineMask, kMaskTransparent));
  animation_.Restart();
  okPressed_ = false;
  framesShown_ = 0;
  window_->Canvas().Copy(pictures_.skin, 0, 0);
  if (owner_) {
    Point at = owner_->Position();
    const Surface& ownerCanvas = owner_->Canvas();
    // Half the size difference centres the box: an owner canvas 640 wide gives an offset of (640 -
    // 328) / 2 = 156, and one narrower than the box a negative offset.
    window_->Move(at.x + (ownerCanvas.Width() - kAboutWidth) / 2,
                  at.y + (ownerCanvas.Height() - kAboutHeight) / 2);
  }
}

void AboutBox::ShowModal() {
  if (open_) return;  // already open (a second request during the opening yield)
  open_ = true;
  closeRequested_ = false;
  state_.MainWindowActive = false;
  platform_.Yield();
  // Close can arrive during the yield, while window_ is still null; the box is then never built.
  if (!closeRequested_) {
    Load();
    NextFrame();  // the first frame is there when the modal loop shows the window
    platform_.StartTimer(kFrameTimerId, kFrameIntervalMs, [this] { NextFrame(); });
    window_->RunModal();
  }
  // Closed, or the program is quitting: either way the box is gone now.
  platform_.StopTimer(kFrameTimerId);
  if (window_) window_->Hide();
  window_.reset();
  open_ = false;
  state_.MainWindowActive = true;
}

void AboutBox::Close() {
  if (!open_ || closeRequested_) return;
  closeRequested_ = true;
  platform_.StopTimer(kFrameTimerId);
  if (!window_) return;  // closed before it was shown
  window_->Hide();
  window_->EndModal();
}

void AboutBox::NextFrame() {
  if (!window_ || closeRequested_) return;
  animation_.Frame(window_->Canvas());
  window_->Refresh(kFieldArea);
  ++framesShown_;
}

void AboutBox::OnMouseDown(platform::MouseButton button, int x, int y) {
  if (button != platform::MouseButton::Left || closeRequested_) return;
  if (kOkArea.Contains(x, y)) {
    okPressed_ = true;
  } else if (!kFieldArea.Contains(x, y)) {
    window_->BeginSystemMove();
  }
}

void AboutBox::OnMouseUp(platform::MouseButton button, int x, int y) {
  if (button != platform::MouseButton::Left) return;
  // A click needs both press and release on OK; releasing elsewhere drops the press.
  bool clicked = okPressed_ && kOkArea.Contains(x, y);
  okPressed_ = false;
  if (clicked) Close();
}

void AboutBox::OnKeyUp(int keyCode) {
  if (keyCode == platform::key::kEscape) Close();
}

}  // namespace sx::about
