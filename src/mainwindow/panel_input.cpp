/*
 * Turns mouse, key and timer events on the control panel into changes of the shared state and
 * redraw requests to the host. A press is mapped to a region code and either acts at once or
 * starts a hold, whose effect comes in Release when the button is let go over the same region. One
 * timer and one state, trackState_, serve held panel buttons, the retry repeat and hovered bar
 * buttons, so a new press or hover is accepted only while that state is idle. The free functions
 * hold the option rules and change state without drawing; the PanelInput methods call them first
 * and then ask the host to redraw.
 */
#include "mainwindow/panel_input.h"

#include <algorithm>
#include <cctype>

#include "engine/edit.h"

namespace sx::mainwindow {

using engine::Mode::kEdit;
using engine::Mode::kFormat;
using engine::Mode::kRecover;
using engine::Mode::kScan;

namespace {

constexpr int kScanRows = 10;
// The preset tables have seven entries, so row 4 reads entry 0 and row 10 reads entry 6.
constexpr int kPresetFirstRow = 4;  // presets set rows 4..10
constexpr int kWholeSideStep = 1;   // SectorsPerRead 1: a whole side per transfer

bool InRange(int value, int first, int last) {
  return value >= first && value <= last;
}

// The view button the tracker follows in `trackState`; nothing in any other state.
std::optional<render::View> HoveredView(int trackState) {
  for (const ViewHover& hover : kViewHovers)
    if (hover.trackState == trackState) return hover.view;
  return std::nullopt;
}

int HoverStateOf(render::View view) {
  for (const ViewHover& hover : kViewHovers)
    if (hover.view == view) return hover.trackState;
  // A view missing from kViewHovers gives the idle state, so it is not tracked.
  return track::kIdle;
}

std::optional<engine::EditRequest> RequestOfEditButton(int item) {
  for (const EditButton& button : kEditButtons)
    if (button.item == item) return button.request;
  return std::nullopt;
}

std::size_t LitIndex(render::View view) {
  return static_cast<std::size_t>(render::ToNumber(view));
}

}  // namespace

// --- Rules ---

void ApplyScanPreset(engine::SharedState& s, int preset) {
  // The user's set must be saved before any row is overwritten. The copy holds all rows, the
  // preset flags included, so restoring it for preset 3 also overwrites the flags; callers
  // therefore set them afterwards.
  if (s.ScanOptions[engine::scan_row::kUserPreset]) s.ScanUserOptions = s.ScanOptions;
  const std::array<bool, 7>* rows = nullptr;
  if (preset == 1) rows = &engine::kScanPreset1;
  if (preset == 2) rows = &engine::kScanPreset2;
  if (rows) {
    for (int row = kPresetFirstRow; row <= kScanRows; ++row)
      s.ScanOptions[row] = (*rows)[static_cast<std::size_t>(row - kPresetFirstRow)];
  } else if (preset == 3) {
    s.ScanOptions = s.ScanUserOptions;
  }
}

void ChooseScanPreset(engine::SharedState& s, int preset) {
  if (!InRange(preset, item::kScanPresetFirst, item::kScanPresetLast)) return;
  // Applied before the flags are cleared, because ApplyScanPreset reads the user-preset flag to
  // decide whether to keep the current options. With the flags cleared first, going from preset 3
  // to preset 1 would lose the user's set.
  ApplyScanPreset(s, preset);
  for (int row = item::kScanPresetFirst; row <= item::kScanPresetLast; ++row)
    s.ScanOptions[row] = false;
  s.ScanOptions[preset] = true;
}

void ToggleScanMethod(engine::SharedState& s, int item) {
  if (!InRange(item, item::kScanRead, item::kScanVerify)) return;
  auto& o = s.ScanOptions;
  o[item] = !o[item];
  const bool none = !o[item::kScanRead] && !o[item::kScanWriteRead] && !o[item::kScanVerify];
  // Switching off the only method left turns READ on again, so READ alone can't be switched off.
  // READ also comes back while WRITE AND READ is on, whereas VERIFY may stand alone.
  if (none || o[item::kScanWriteRead]) o[item::kScanRead] = true;
}

void SwitchToUserPreset(engine::SharedState& s) {
  // Saved first, so that applying preset 3 copies the just changed options back. Without this line
  // the older user set would return and undo the change that led here.
  s.ScanUserOptions = s.ScanOptions;
  ApplyScanPreset(s, 3);
  s.ScanOptions[engine::scan_row::kFixPreset] = false;
  s.ScanOptions[engine::scan_row::kTestPreset] = false;
  s.ScanOptions[engine::scan_row::kUserPreset] = true;
}

void ApplyRetryStep(engine::SharedState& s, int item, int amount) {
  if (item == item::kRetryIncrease) {
    // Only RetryCounter decides whether a step is taken, and RetryLimit moves by the same amount.
    // Once the counter stands at its end value, neither changes.
    if (s.RetryCounter < kRetryMax) {
      s.RetryCounter += amount;
      s.RetryLimit += amount;
    }
  } else if (item == item::kRetryDecrease) {
    if (s.RetryCounter > kRetryMin) {
      s.RetryCounter -= amount;
      s.RetryLimit -= amount;
    }
  } else {
    return;
  }
  // A large step may overshoot: 9950 + 100 gives 10050, which becomes 9999, and 3 - 5 gives -2,
  // which becomes 1.
  s.RetryCounter = std::clamp(s.RetryCounter, kRetryMin, kRetryMax);
  s.RetryLimit = std::clamp(s.RetryLimit, kRetryMin, kRetryMax);
}

bool ApplyViewLimits(render::WindowState& s) {
  // Kept for the result, which reports a change of the transfer size only; clearing a search
  // option below does not make it true.
  const int before = s.SectorsPerRead;
  if (s.ActiveOperation == kFormat && s.SectorsPerRead != kWholeSideStep)
    s.SectorsPerRead = kWholeSideStep;
  const bool sectorMapShown =
      s.CurrentView == render::View::kSurface || s.CurrentView == render::View::kFull;
  // A running SCAN or RECOVER keeps its transfer size: its transfers must keep starting on
  // the boundaries of their size.
  const bool walkKeepsStep = s.ActiveOperation == kScan || s.ActiveOperation == kRecover;
  // Without a sector map the search options are cleared even if the transfer size was already a
  // whole side, so callers redraw the option panel after this call.
  if (!sectorMapShown && !walkKeepsStep) {
    s.SectorsPerRead = kWholeSideStep;
    s.ScanOptions[engine::scan_row::kSearch] = false;
    s.RecoverOptions[engine::recover_row::kSearch] = false;
  }
  return s.SectorsPerRead != before;
}

bool MoveEditCursor(engine::SharedState& s, int keyCode) {
  const disk::Geometry& geometry = s.geometry;
  const int step = engine::SectorsPerTransfer(s);
  // A step of zero or less would leave the cursor in place or move it the wrong way, so the key is
  // refused.
  if (step <= 0) return false;
  const int lastTrack = geometry.tracks - 1;
  switch (keyCode) {
    case platform::key::kLeft:
      // Tracks run from 0 to tracks - 1 and wrap at both ends; head and sector stay as they are.
      s.EditTrack = s.EditTrack <= 0 ? lastTrack : s.EditTrack - 1;
      return true;
    case platform::key::kRight:
      s.EditTrack = s.EditTrack >= lastTrack ? 0 : s.EditTrack + 1;
      return true;
    case platform::key::kUp:
      // From the first block of a side to the last block of the other side.
      if (s.EditSector > 1 && s.EditSector - step >= 1) {
        s.EditSector -= step;
      } else {
        s.EditHead = 1 - s.EditHead;
        // With 18 sectors a side and a step of 3, going up from sector 1 lands on 18 + 1 - 3 = 16
        // of the other side, the start of its last block. With a whole-side step of 18 it lands on
        // sector 1, so the key just changes sides.
        s.EditSector = geometry.sectorsPerSide + 1 - step;
      }
      return true;
    case platform::key::kDown:
      // With the same numbers, 16 + 3 = 19 is past the side, so the cursor goes to sector 1 of the
      // other side. The track does not change, so going on down alternates between the two sides.
      if (s.EditSector + step > geometry.sectorsPerSide) {
        s.EditHead = 1 - s.EditHead;
        s.EditSector = 1;
      } else {
        s.EditSector += step;
      }
      return true;
    default:
      return false;
  }
}

std::string PanelFileNameText(std::string_view savedFileName) {
  std::string shown(savedFileName.substr(0, kFileNameFieldWidth));
  for (char& c : shown)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return shown;
}

// --- Handlers ---

PanelInput::PanelInput(platform::Platform& platform, render::WindowState& state, PanelHost& host,
                       int cronoTimerId)
    : platform_(platform), state_(state), host_(host), cronoTimerId_(cronoTimerId) {}

PanelInput::~PanelInput() {
  // The timer callback holds this object's address, so the timer must not outlive the object.
  StopCrono();
}

bool PanelInput::ViewLit(render::View view) const {
  return LitIndex(view) < viewLit_.size() && viewLit_[LitIndex(view)];
}

bool PanelInput::Idle() const {
  // Both tests are needed: after STOP, ActiveOperation is already kNone while the operation may
  // still be returning.
  return state_.ActiveOperation == engine::Mode::kNone && !host_.OperationInProgress();
}

bool PanelInput::WalkRunsOrUnwinds() const {
  const engine::Mode op = state_.ActiveOperation;
  // EDIT is left out on purpose, since the transfer size may change during an EDIT run. The last
  // term catches an operation that is still unwinding after its mode was cleared.
  return op == kScan || op == kFormat || op == kRecover ||
         (op == engine::Mode::kNone && host_.OperationInProgress());
}

Point PanelInput::PointerInClient() const {
  return ScreenToWindow(platform_.CursorPos(), host_.ClientOrigin());
}

bool PanelInput::CursorOverRegion(RegionCode code) const {
  const Point p = ClientToPanel(PointerInClient(), state_.CurrentView);
  // The region is looked up for the mode selected now, with the same mapping as in MouseDown and
  // MouseUp, so the three agree on what counts as "over the button".
  return PanelRegionAt(p.x, p.y, state_.SelectedMode) == code;
}

void PanelInput::StartCrono(int intervalMs) {
  // Stopped first, so a restart from inside its own tick starts afresh on every platform.
  platform_.StopTimer(cronoTimerId_);
  platform_.StartTimer(cronoTimerId_, intervalMs, [this] { TrackPointer(); });
}

void PanelInput::StopCrono() {
  platform_.StopTimer(cronoTimerId_);
}

bool PanelInput::MouseDown(Point client) {
  if (!PointInControl(client, PanelInputRect(state_.CurrentView))) return false;
  // Set even if the press is ignored below, so that MouseUp still claims the matching release for
  // the panel; pressPending_ tells whether that release may act.
  captured_ = true;
  const Point p = ClientToPanel(client, state_.CurrentView);
  const RegionCode code = PanelRegionAt(p.x, p.y, state_.SelectedMode);
  if (trackState_ != track::kIdle) return true;  // one tracked press or hover at a time
  pressed_ = code;
  pressPending_ = true;
  // pressed_ is stored before this call because the timer handlers started by Press read it on
  // each tick.
  Press(code);
  return true;
}

bool PanelInput::MouseUp(Point client) {
  if (!captured_) return false;
  captured_ = false;
  // Read before the tracker is reset below; the branch for a release elsewhere needs to know
  // whether a button may still be drawn sunken.
  const bool wasHolding = trackState_ == track::kPanelHold;
  StopCrono();
  trackState_ = track::kIdle;
  // Only the release of an accepted press acts; a press ignored while the tracker was busy
  // has no release effect.
  if (!pressPending_) return true;
  pressPending_ = false;
  const Point p = ClientToPanel(client, state_.CurrentView);
  const RegionCode code = PanelRegionAt(p.x, p.y, state_.SelectedMode);
  if (code != pressed_) {
    // Released elsewhere: nothing happens; a held button is shown raised again.
    if (wasHolding) DrawHeld(pressed_, false);
    return true;
  }
  Release(code);
  return true;
}

void PanelInput::ReleaseOverForm() {
  trackState_ = track::kIdle;
  StopCrono();
}

void PanelInput::StartHold(RegionCode code, render::Bevel sunkenLook) {
  // Only the look changes here. The option or action waits for Release, so dragging off the button
  // before letting go cancels it.
  trackState_ = track::kPanelHold;
  host_.DrawPanelButton(sunkenLook, code.family, code.item);
  StartCrono(kTrackIntervalMs);
}

void PanelInput::DrawHeld(RegionCode code, bool sunken) {
  if (code.family == ItemFamily::kTabs) {
    if (render::ModeOfTab(code.item) == state_.SelectedMode) return;  // the selected tab stays lit
    host_.DrawPanelButton(sunken ? render::Bevel::kDeepSunken : render::Bevel::kDeepRaised,
                          code.family, code.item);
  } else {
    host_.DrawPanelButton(sunken ? render::Bevel::kThinSunken : render::Bevel::kThinRaised,
                          code.family, code.item);
  }
}

void PanelInput::Press(RegionCode code) {
  const int i = code.item;
  switch (code.family) {
    case ItemFamily::kScan:
      // Choices where one excludes the others, and the scan methods, take effect on the press
      // itself; the toggle buttons start a hold and change on release.
      if (InRange(i, item::kScanPresetFirst, item::kScanPresetLast)) {
        ChooseScanPreset(state_, i);
        host_.DrawOptionPanel(kScan);
      } else if (InRange(i, item::kScanRead, item::kScanVerify)) {
        ToggleScanMethod(state_, i);
        // Comes after the toggle, because SwitchToUserPreset stores the options as they are now.
        // If preset 3 is already current, nothing needs switching.
        if (!state_.ScanOptions[engine::scan_row::kUserPreset]) SwitchToUserPreset(state_);
        host_.DrawOptionPanel(kScan);
      } else if (InRange(i, item::kScanToggleFirst, item::kScanToggleLast)) {
        StartHold(code, render::Bevel::kThinSunken);
      }
      break;
    case ItemFamily::kFormat:
      if (InRange(i, item::kFormatFull, item::kFormatQuick)) {
        // The kind of format can't change while an operation runs or unwinds. Both rows are
        // cleared before one is set, so exactly one is on.
        if (!Idle()) break;
        state_.FormatOptions[item::kFormatFull] = false;
        state_.FormatOptions[item::kFormatQuick] = false;
        state_.FormatOptions[i] = true;
        host_.DrawOptionPanel(kFormat);
      } else if (InRange(i, item::kFormatToggleFirst, item::kFormatToggleLast)) {
        StartHold(code, render::Bevel::kThinSunken);
      }
      break;
    case ItemFamily::kRecover:
      if (InRange(i, item::kRecoverSave, item::kRecoverLoad)) {
        if (!Idle()) break;
        state_.RecoverOptions[item::kRecoverSave] = false;
        state_.RecoverOptions[item::kRecoverLoad] = false;
        state_.RecoverOptions[i] = true;
        host_.DrawOptionPanel(kRecover);
      } else if (InRange(i, item::kRecoverToggleFirst, item::kRecoverToggleLast)) {
        StartHold(code, render::Bevel::kThinSunken);
      } else if (i == item::kFileName) {
        if (Idle()) StartHold(code, render::Bevel::kThinSunken);
      } else if (i == item::kRetryIncrease || i == item::kRetryDecrease) {
        trackState_ = track::kRetryHold;
        host_.DrawPanelButton(render::Bevel::kThinSunken, ItemFamily::kRecover, i);
        // The first step is taken at once by the press, and the timer then waits 300 ms before
        // repeating, so a short click changes the value by just one.
        StartCrono(kRetryFirstIntervalMs);
        // The press counts as tick 1, so the ninth timer tick brings the count to 10, the first
        // threshold in kRetryPace.
        holdTicks_ = 1;
        retryStep_ = 1;
        ApplyRetryStep(state_, i, retryStep_);
        host_.DrawRetryReadout();
      }
      break;
    case ItemFamily::kEdit:
      if (InRange(i, item::kEditOptionFirst, item::kEditOptionLast)) {
        state_.EditOptions[i] = !state_.EditOptions[i];
        host_.DrawOptionPanel(kEdit);
      } else if (InRange(i, item::kEditActionFirst, item::kEditActionLast)) {
        StartHold(code, render::Bevel::kThinSunken);
      }
      break;
    case ItemFamily::kSelector:
      PressSelector(i);
      break;
    case ItemFamily::kTabs: {
      const bool running =
          state_.ActiveOperation != engine::Mode::kNone || host_.OperationInProgress();
      // During an operation only the tab of the running mode can be pressed, and Release still
      // calls SelectMode only when idle.
      if (running && state_.ActiveOperation != render::ModeOfTab(i)) break;
      StartHold(code, render::Bevel::kDeepSunken);
      break;
    }
    default:
      break;
  }
}

void PanelInput::PressSelector(int item) {
  if (WalkRunsOrUnwinds()) return;
  const bool editRuns = state_.ActiveOperation == kEdit;
  if (editRuns) {
    // The cells under the EDIT cursor are drawn in their stored state before SectorsPerRead
    // changes, while the cursor position still belongs to the old transfer size. SectorTest is
    // read only if the geometry holds the sector; otherwise the cells count as not tested.
    const int first =
        state_.geometry.SectorNumberAt(state_.EditTrack, state_.EditHead, state_.EditSector);
    const engine::SectorTestCode code = state_.geometry.HoldsSector(first)
                                            ? state_.SectorTest[first]
                                            : engine::SectorTestCode::kNotTested;
    host_.DrawTransferCells(state_.EditTrack, state_.EditHead, state_.EditSector, code);
  }
  state_.SectorsPerRead = item;
  // The limits may overrule the choice: in a view without the sector map the size goes back to 1,
  // a whole side. The selector is drawn afterwards in any case, since the choice itself may have
  // changed it.
  ApplyViewLimits();
  host_.DrawStepSelector();
  if (editRuns) {
    // The cursor is aligned before it is shown, because a start that suited the old size may not
    // be a block start for the new one.
    host_.EditAction(engine::EditRequest::kAlignCursor);
    host_.EditAction(engine::EditRequest::kShowCursor);
  }
}

void PanelInput::Release(RegionCode code) {
  const int i = code.item;
  switch (code.family) {
    case ItemFamily::kScan:
      if (!InRange(i, item::kScanToggleFirst, item::kScanToggleLast)) break;
      DrawHeld(code, false);
      // The order matters: the toggle comes first, then the switch to the user preset, then the
      // view limits, which may clear the search option again. The panel is drawn last and so shows
      // the final values.
      state_.ScanOptions[i] = !state_.ScanOptions[i];
      if (!state_.ScanOptions[engine::scan_row::kUserPreset]) SwitchToUserPreset(state_);
      ApplyViewLimits();
      host_.DrawOptionPanel(kScan);
      break;
    case ItemFamily::kFormat:
      if (!InRange(i, item::kFormatToggleFirst, item::kFormatToggleLast)) break;
      DrawHeld(code, false);
      state_.FormatOptions[i] = !state_.FormatOptions[i];
      host_.DrawOptionPanel(kFormat);
      break;
    case ItemFamily::kRecover:
      if (InRange(i, item::kRecoverToggleFirst, item::kRecoverToggleLast)) {
        DrawHeld(code, false);
        state_.RecoverOptions[i] = !state_.RecoverOptions[i];
        ApplyViewLimits();
        host_.DrawOptionPanel(kRecover);
      } else if (i == item::kRetryIncrease || i == item::kRetryDecrease) {
        DrawHeld(code, false);
      } else if (i == item::kFileName) {
        DrawHeld(code, false);
        // Tested again although Press did so too, because an operation may have begun while the
        // button was held.
        if (!Idle()) break;
        AskSavedFileName();
        host_.DrawOptionPanel(kRecover);
      }
      break;
    case ItemFamily::kEdit:
      if (!InRange(i, item::kEditActionFirst, item::kEditActionLast)) break;
      DrawHeld(code, false);
      if (const std::optional<engine::EditRequest> request = RequestOfEditButton(i);
          request && state_.ActiveOperation == kEdit)
        host_.EditAction(*request);
      break;
    case ItemFamily::kTabs:
      if (Idle()) host_.SelectMode(render::ModeOfTab(i));
      break;
    default:
      break;
  }
}

bool PanelInput::ApplyViewLimits() {
  const bool changed = mainwindow::ApplyViewLimits(state_);
  // Redrawn only on a change of size; PressSelector draws the selector itself as well, since its
  // own assignment is not seen here.
  if (changed) host_.DrawStepSelector();
  return changed;
}

void PanelInput::AskSavedFileName() {
  std::optional<std::string> answer = platform_.InputText(
      std::string(kFileNamePrompt), std::string(kFileNameTitle), state_.SavedFileName);
  if (answer && !answer->empty()) state_.SavedFileName = *answer;
}

void PanelInput::KeyUp(int keyCode) {
  if (state_.ActiveOperation != kEdit) return;
  const int first =
      state_.geometry.SectorNumberAt(state_.EditTrack, state_.EditHead, state_.EditSector);
  const engine::SectorTestCode code = state_.geometry.HoldsSector(first)
                                          ? state_.SectorTest[first]
                                          : engine::SectorTestCode::kNotTested;
  // Draws the stored state over the old cursor position before the cursor moves; afterwards that
  // position would be lost.
  host_.DrawTransferCells(state_.EditTrack, state_.EditHead, state_.EditSector, code);
  // The result is not needed: for a key that is no arrow the cursor stays, and the request below
  // shows it again on the cells just redrawn.
  MoveEditCursor(state_, keyCode);
  host_.EditAction(engine::EditRequest::kShowCursor);
}

void PanelInput::HoverBarButton(BarButton button) {
  // A held button or another hover keeps the tracker until it ends, so passing over a bar button
  // can't interrupt it.
  if (trackState_ != track::kIdle) return;
  switch (button) {
    case BarButton::kClose:
      trackState_ = track::kCloseHover;
      break;
    case BarButton::kView0:
    case BarButton::kView1:
    case BarButton::kView2:
    case BarButton::kView3:
      trackState_ = HoverStateOf(*ViewOfButton(button));
      break;
    case BarButton::kDisk:
      trackState_ = track::kDiskHover;
      break;
    case BarButton::kGo:
    case BarButton::kNone:
      // The GO button has its own entry, BeginGoHover, so no timer is started for it here.
      return;
  }
  // Nothing is lit yet; the first tick, 20 ms later, finds the pointer on the button and lights
  // it.
  StartCrono(kTrackIntervalMs);
}

bool PanelInput::BeginGoHover() {
  if (trackState_ != track::kIdle) return false;
  trackState_ = track::kGoHover;
  StartCrono(kTrackIntervalMs);
  return true;
}

void PanelInput::TrackPointer() {
  switch (trackState_) {
    case track::kIdle:
      // A tick that arrives with nothing to follow ends the timer.
      StopCrono();
      break;
    case track::kPanelHold:
      TrackHold();
      break;
    case track::kRetryHold:
      TrackRetry();
      break;
    case track::kGoHover:
      TrackGo();
      break;
    case track::kCloseHover:
    case track::kDiskHover:
      TrackBarButton();
      break;
    default:
      // States 3 to 6 stand for the view buttons and are found through kViewHovers; an unknown
      // state does nothing.
      if (HoveredView(trackState_)) TrackBarButton();
      break;
  }
}

void PanelInput::TrackHold() {
  // Redrawn on each tick, so the button rises when the pointer leaves it and sinks again when it
  // returns. The hold goes on until the release.
  DrawHeld(pressed_, CursorOverRegion(pressed_));
}

void PanelInput::TrackRetry() {
  // The step comes before the pointer test, so the tick that finds the pointer off the button
  // still counts once.
  ApplyRetryStep(state_, pressed_.item, retryStep_);
  host_.DrawRetryReadout();
  if (!CursorOverRegion(pressed_)) {
    // Dragged off: the repeat ends for good, also if the pointer comes back.
    DrawHeld(pressed_, false);
    StopCrono();
    trackState_ = track::kIdle;
    return;
  }
  ++holdTicks_;
  for (const RetryPace& pace : kRetryPace) {
    // Compared for equality, so each threshold acts once and the timer is not restarted on every
    // later tick. At count 10 the interval drops to 100 ms, at 50 to 10 ms; at 100 the step
    // becomes 5 and at 200 it becomes 100. A zero in the table keeps the current value.
    if (holdTicks_ != pace.fromHoldTicks) continue;
    if (pace.intervalMs > 0) StartCrono(pace.intervalMs);
    if (pace.step > 0) retryStep_ = pace.step;
  }
}

// Drawing and flag change together, so the flag tells what is on the screen; the tracking methods
// rely on it to avoid needless redraws.
void PanelInput::ShowBarButton(int state, bool lit) {
  if (state == track::kCloseHover) {
    host_.ShowCloseButton(lit);
    closeLit_ = lit;
  } else if (state == track::kDiskHover) {
    host_.ShowDiskButton(lit);
    diskLit_ = lit;
  } else if (const std::optional<render::View> view = HoveredView(state)) {
    host_.ShowViewButton(*view, lit);
    viewLit_[LitIndex(*view)] = lit;
  }
}

bool* PanelInput::TrackedBarButton(BarButton& button) {
  if (trackState_ == track::kCloseHover) {
    button = BarButton::kClose;
    return &closeLit_;
  }
  if (trackState_ == track::kDiskHover) {
    button = BarButton::kDisk;
    return &diskLit_;
  }
  const std::optional<render::View> view = HoveredView(trackState_);
  // On nullptr the caller's button is left unchanged, so callers test the pointer before using it.
  if (!view) return nullptr;
  button = ButtonOfView(*view);
  return &viewLit_[LitIndex(*view)];
}

void PanelInput::RedrawTrackedBarButton() {
  BarButton button = BarButton::kNone;
  bool* lit = TrackedBarButton(button);
  // If the tracked button was not lit, the repaint already matches the flag and nothing is to be
  // done.
  if (!lit || !*lit) return;
  // The repaint drew every bar button unlit: light the tracked one again while the pointer is
  // on it, or let the tracker know it is unlit now.
  if (PointInControl(PointerInClient(), BarButtonRect(button, state_.CurrentView)))
    ShowBarButton(trackState_, true);
  else
    *lit = false;
}

void PanelInput::TrackBarButton() {
  BarButton button = BarButton::kNone;
  const bool* litFlag = TrackedBarButton(button);
  if (!litFlag) return;
  const bool lit = *litFlag;
  if (PointInControl(PointerInClient(), BarButtonRect(button, state_.CurrentView))) {
    // Drawn only on the change from unlit to lit, not on every 20 ms tick.
    if (!lit) ShowBarButton(trackState_, true);
    return;
  }
  // Once the pointer leaves, the highlight goes out and the tracker becomes idle, so a later mouse
  // move over a button must start a new hover.
  ShowBarButton(trackState_, false);
  StopCrono();
  trackState_ = track::kIdle;
}

void PanelInput::TrackGo() {
  if (PointInControl(PointerInClient(), BarButtonRect(BarButton::kGo, state_.CurrentView))) {
    // Reported on each tick while the pointer stays on GO. Leaving it reports false once and frees
    // the tracker for other buttons.
    host_.SetGoPressed(true);
    return;
  }
  host_.SetGoPressed(false);
  StopCrono();
  trackState_ = track::kIdle;
}

}  // namespace sx::mainwindow
