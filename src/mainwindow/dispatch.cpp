// The mode dispatchers, the disk and close buttons, help and About, and where the window's
// mouse and key events go.
#include <cstdio>
#include <optional>

#include "about/about_box.h"
#include "disk/image_kind.h"
#include "engine/disk_check.h"
#include "engine/operation.h"
#include "engine/option_rows.h"
#include "engine/recording.h"
#include "mainwindow/bar_layout.h"
#include "mainwindow/central.h"
#include "mainwindow/regions.h"
#include "mainwindow/timer_ids.h"
#include "render/panels.h"
#include "render/views.h"

namespace sx::mainwindow {

// The mode dispatch: what GO starts in each mode, by its option rows.
std::optional<engine::Operation> Central::OperationFor(engine::Mode mode) {
  const render::WindowState& s = state_;
  engine::Operation operation;
  switch (mode) {
    case engine::Mode::kScan:
      operation.kind = engine::OperationKind::kScan;
      break;
    case engine::Mode::kFormat:
      operation.kind = s.FormatOptions[engine::format_row::kFull]
                           ? engine::OperationKind::kFullFormat
                           : engine::OperationKind::kQuickFormat;
      break;
    case engine::Mode::kRecover:
      operation.kind = s.RecoverOptions[engine::recover_row::kSave] ? engine::OperationKind::kSave
                                                                    : engine::OperationKind::kLoad;
      // The name says the image's kind as it does for the save: .img raw, any other saved.
      operation.imageKind = disk::ImageKindOfName(s.SavedFileName, disk::ImageKind::kSaved);
      break;
    case engine::Mode::kEdit:
      operation.kind = engine::OperationKind::kEdit;
      break;
    case engine::Mode::kNone:
      return std::nullopt;
  }
  const engine::OperationKind kind = operation.kind;
  operation.started = [this, kind] {
    DrawGoCaption();
    // A quick format, a save and a load start on track 1.
    if (kind == engine::OperationKind::kQuickFormat || kind == engine::OperationKind::kSave ||
        kind == engine::OperationKind::kLoad)
      startEnd_.SetStartPosition(1);
  };
  operation.checked = [this, kind] {
    DrawModeOptions();
    // The dispatcher counts as returned from here: the EDIT run belongs to GO and the timer now.
    if (kind == engine::OperationKind::kEdit) --dispatchDepth_;
  };
  return operation;
}

void Central::Dispatch(engine::Mode mode, int action) {
  render::WindowState& s = state_;
  if (s.ActiveOperation != engine::Mode::kNone) return;
  if (action == kModeSelect) {
    // No change of mode while a stopped walk is still unwinding.
    if (dispatchDepth_ > 0) return;
    s.SelectedMode = mode;
    render::DrawModeTabs(window_->Canvas(), s);
    render::PaintModePicture(window_->Canvas(), skin_, s);
    DrawOptionPanel(mode);
    DrawGoCaption();
    platform_.Yield();
    return;
  }
  if (action != kModeStart || dispatchDepth_ > 0) return;
  const std::optional<engine::Operation> operation = OperationFor(mode);
  if (!operation) return;
  ++dispatchDepth_;
  const std::optional<engine::Outcome> outcome = engine::RunOperation(session_, *operation);
  if (!outcome) {
    // The EDIT run goes on after the dispatcher returns, until GO is pressed again.
    FinishCloseIfRequested();
    return;
  }
  --dispatchDepth_;
  OperationEnded();
}

void Central::OperationEnded() {
  DrawGoCaption();
  FinishCloseIfRequested();
}

void Central::DiskButton() {
  platform_.Yield();
  if (OperationInProgress()) return;
  session_.engine.NoFatNoticeShown = false;  // the user asks for the disk to be looked at anew
  // Counted as a dispatch: the events that run while the drive works must not start an
  // operation on the device this re-read is using.
  ++dispatchDepth_;
  if (engine::CheckDiskReadable(session_)) {
    engine::CheckDisk(session_);
    state_.SectorHeld.fill(false);
    DrawModeOptions();
  }
  --dispatchDepth_;
  FinishCloseIfRequested();
}

void Central::CloseButton() {
  if (closed_) return;
  // A close (script, SIGINT, SIGTERM) while the About box is open closes the box first: an
  // operation whose yield opened it cannot return to its dispatcher while the box runs.
  CloseAbout();
  platform_.EndDeviceWaits();
  if (OperationInProgress()) {
    // Stop what runs as STOP does; the close completes when its dispatcher has returned.
    closeRequested_ = true;
    engine::RequestStop(session_);
    if (dispatchDepth_ == 0) FinishCloseIfRequested();
    return;
  }
  closeRequested_ = true;
  FinishCloseIfRequested();
}

void Central::FinishCloseIfRequested() {
  if (!closeRequested_ || closed_ || dispatchDepth_ > 0) return;
  if (state_.EditBusy || session_.engine.EditRunning) {
    // An EDIT request still holds the device and its stop waits for it: close once the run
    // has really ended.
    platform_.StartTimer(timer::kCloseRetry, timer::kCloseRetryMs, [this] {
      if (state_.EditBusy || session_.engine.EditRunning) return;
      platform_.StopTimer(timer::kCloseRetry);
      FinishCloseIfRequested();
    });
    return;
  }
  closed_ = true;
  engine::EndSession(session_);
  quit_();
}

void Central::OpenAbout() {
  ShowPointer(PointerLook::kArrow);
  render::WindowState& s = state_;
  s.MainWindowActive = false;
  platform_.Yield();
  // A close that came during that yield wins: the box would keep it waiting.
  if (closeRequested_ || closed_) {
    s.MainWindowActive = true;
    return;
  }
  {
    about::AboutBox box(platform_, state_, window_.get());
    aboutBox_ = &box;
    box.ShowModal();
    aboutBox_ = nullptr;
  }
  s.MainWindowActive = true;
}

platform::Window* Central::AboutWindow() {
  return aboutBox_ ? aboutBox_->Window() : nullptr;
}

void Central::CloseAbout() {
  if (aboutBox_) aboutBox_->Close();
}

// Input --------------------------------------------------------------------------------------

// Help and the maker's name: the two links of the bar.
static bool OnLink(int x, int y, int barTop) {
  return bar::OnBar(render::layout::bar::kHelp, barTop).Contains(x, y) ||
         bar::OnBar(render::layout::bar::kMaker, barTop).Contains(x, y);
}

void Central::OnMouseDown(platform::MouseButton, int x, int y) {
  if (panelInput_->MouseDown({x, y})) return;
  // The cursor images follow the positions: press them where they are drawn.
  if (startEnd_.StartCursorImage().Contains(x, y)) {
    startEnd_.MouseOp(controls::drag_mode::kStart);
    return;
  }
  if (startEnd_.EndCursorImage().Contains(x, y)) {
    startEnd_.MouseOp(controls::drag_mode::kEnd);
    return;
  }
  const int barTop = BarTop();
  // The slider's strip is a control too, also between and beside its cursors.
  const bool onControl = BarButtonAt({x, y}, state_.CurrentView) != BarButton::kNone ||
                         OnLink(x, y, barTop) || bar::kSlider.Contains(x, y);
  // Any free spot of the window moves it.
  if (!onControl) window_->BeginSystemMove();
}

void Central::OnMouseUp(platform::MouseButton, int x, int y) {
  if (panelInput_->MouseUp({x, y})) return;
  if (startEnd_.DragMode() != controls::drag_mode::kNone) {
    startEnd_.MouseOp(controls::drag_mode::kNone);
    return;
  }
  switch (BarButtonAt({x, y}, state_.CurrentView)) {
    case BarButton::kGo:
      return GoRelease();
    case BarButton::kDisk:
      return DiskButton();
    case BarButton::kClose:
      return CloseButton();
    case BarButton::kView0:
    case BarButton::kView1:
    case BarButton::kView2:
    case BarButton::kView3:
      return SwitchView(*ViewOfButton(BarButtonAt({x, y}, state_.CurrentView)));
    case BarButton::kNone:
      break;
  }
  const int barTop = BarTop();
  if (bar::OnBar(render::layout::bar::kHelp, barTop).Contains(x, y)) return platform_.OpenHelp();
  if (bar::OnBar(render::layout::bar::kMaker, barTop).Contains(x, y)) return OpenAbout();
  panelInput_->ReleaseOverForm();
}

void Central::ShowPointer(PointerLook look) {
  if (look == pointerLook_) return;
  pointerLook_ = look;
  switch (look) {
    case PointerLook::kArrow:
      window_->SetPointer(nullptr, {});
      break;
    case PointerLook::kLink:
      window_->SetPointer(&skin_.LinkPointer(), resources::Skin::kLinkPointerHotspot);
      break;
    case PointerLook::kTrack:
      window_->SetPointer(&skin_.TrackPointer(), resources::Skin::kTrackPointerHotspot);
      break;
  }
}

void Central::OnMouseMove(int, int x, int y) {
  if (OnLink(x, y, BarTop()))
    ShowPointer(PointerLook::kLink);
  else if (startEnd_.DragMode() != controls::drag_mode::kNone ||
           startEnd_.StartCursorImage().Contains(x, y) || startEnd_.EndCursorImage().Contains(x, y))
    ShowPointer(PointerLook::kTrack);
  else
    ShowPointer(PointerLook::kArrow);
  BarButton button = BarButtonAt({x, y}, state_.CurrentView);
  if (button == BarButton::kGo) {
    if (panelInput_->BeginGoHover()) GoHoverStart();
    return;
  }
  panelInput_->HoverBarButton(button);
}

void Central::OnKeyDown(int) {}

void Central::OnKeyUp(int keyCode) {
  panelInput_->KeyUp(keyCode);
}

}  // namespace sx::mainwindow
