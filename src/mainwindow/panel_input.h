#pragma once
// Control-panel input: presses and releases on the panel turned into option changes, presets,
// the transfer-size selector, mode tabs, the retry buttons with their accelerating repeat, the
// saved-file name prompt and the EDIT buttons; the `Crono` pointer tracker that follows a held
// panel button or a hovered bar button; and the arrow keys that move the EDIT cursor.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/edit.h"
#include "engine/shared_state.h"
#include "mainwindow/panel_host.h"
#include "mainwindow/regions.h"
#include "platform/platform.h"
#include "render/view_state.h"

namespace sx::mainwindow {

// The platform timer of the pointer tracker.
constexpr int kCronoTimerId = 47;
constexpr int kTrackIntervalMs = 20;
// Retry auto-repeat: the first interval, and from which tick count the faster ones apply.
constexpr int kRetryFirstIntervalMs = 300;
struct RetryPace {
  int fromHoldTicks;
  int intervalMs;
  int step;  // 0: the step stays
};
constexpr RetryPace kRetryPace[] = {
    {10, 100, 0}, {30, 50, 0}, {50, 10, 0}, {100, 0, 5}, {150, 0, 20}, {200, 0, 100},
};
constexpr int kRetryMin = 1;
constexpr int kRetryMax = 9999;

// What the tracker follows (`TrackState`).
namespace track {
constexpr int kIdle = 0;
constexpr int kCloseHover = 2;
// 3..6: a view button (kViewHovers)
constexpr int kPanelHold = 7;
constexpr int kRetryHold = 8;
constexpr int kDiskHover = 9;
constexpr int kGoHover = 10;
}  // namespace track

// The tracker's state while it follows a view button, by the view the button switches to.
struct ViewHover {
  render::View view;
  int trackState;
};
inline constexpr std::array<ViewHover, 4> kViewHovers = {{
    {render::View::kCentral, 3},
    {render::View::kSurface, 4},
    {render::View::kSmall, 5},
    {render::View::kFull, 6},
}};

// The EDIT panel's action buttons and the request each makes of the edit run.
struct EditButton {
  int item;
  engine::EditRequest request;
};
inline constexpr std::array<EditButton, 4> kEditButtons = {{
    {item::kEditFormatTrack, engine::EditRequest::kFormatTrack},
    {item::kEditOverwrite, engine::EditRequest::kOverwrite},
    {item::kEditSetBad, engine::EditRequest::kSetBad},
    {item::kEditSetGood, engine::EditRequest::kSetGood},
}};

// The file-name prompt.
inline constexpr std::string_view kFileNamePrompt = "New File Name:";
inline constexpr std::string_view kFileNameTitle = "Change File Name";
// Characters of the RECOVER panel's file-name field.
constexpr int kFileNameFieldWidth = 20;

// --- The panel's rules over the shared state (no drawing) ---

// Rows 4..10 of SCAN preset 1 or 2, or the user's own set for preset 3; when preset 3 is the
// current one, the options are first kept as the user's set. Rows 1..3 are the caller's.
void ApplyScanPreset(engine::SharedState& s, int preset);
// A press on preset 1..3: applies it and makes it the current one.
void ChooseScanPreset(engine::SharedState& s, int preset);
// Inverts SCAN option 4, 5 or 6, then keeps READ (4) on when none of 4..6 is on and when WRITE
// AND READ (5) is on: a scan always reads or verifies and never writes without reading.
void ToggleScanMethod(engine::SharedState& s, int item);
// After a manual change while preset 1 or 2 is current: the changed options become the user's
// set and preset 3 the current one.
void SwitchToUserPreset(engine::SharedState& s);
// One retry step of `amount` for the INCREASE (6) or DECREASE (7) button; both retry values end
// within 1..9999.
void ApplyRetryStep(engine::SharedState& s, int item, int amount);
// The transfer-size limits of FORMAT and of the views without the sector map: FORMAT runs with
// whole sides; CENTRAL and SMALL VIEW return to 18 sectors and clear both "SEARCH BAD SECTOR
// POSITION" options unless SCAN or RECOVER runs. True when SectorsPerRead changed.
bool ApplyViewLimits(render::WindowState& s);
// Moves the EDIT cursor for an arrow key (37 left, 38 up, 39 right, 40 down) by one transfer of
// the current size, wrapping tracks and changing sides; the cursor stays within sectors 1..18.
// False for any other key.
bool MoveEditCursor(engine::SharedState& s, int keyCode);
// The saved-file name as the RECOVER panel shows it: upper case (the panel's letters are upper
// case only), cut to the field's 20 characters. The stored name keeps what the user typed.
std::string PanelFileNameText(std::string_view savedFileName);

// --- The input handlers ---

class PanelInput {
 public:
  PanelInput(platform::Platform& platform, render::WindowState& state, PanelHost& host,
             int cronoTimerId = kCronoTimerId);
  ~PanelInput();
  PanelInput(const PanelInput&) = delete;
  PanelInput& operator=(const PanelInput&) = delete;

  // A mouse press at a client point (any button). True when the point lies on the panel input
  // area: the press, and its release, belong to the panel.
  bool MouseDown(Point client);
  // A mouse release at a client point. True when it ends a press the panel took; otherwise the
  // caller handles it (a release over the bare form: ReleaseOverForm).
  bool MouseUp(Point client);
  // A release over the bare form: the tracker stops.
  void ReleaseOverForm();

  // A mouse move over a bar button (close, view or disk): starts its hover highlight when the
  // tracker is idle. kGo and kNone do nothing here.
  void HoverBarButton(BarButton button);
  // A mouse move over the GO button: when the tracker is idle it follows the GO button and true
  // is returned (the GO animation then does its own start).
  bool BeginGoHover();

  // A key release (virtual-key code). Moves the EDIT cursor while EDIT runs.
  void KeyUp(int keyCode);

  // ApplyViewLimits with the selector redrawn when it changed; true when SectorsPerRead changed
  // (the view switch then realigns an EDIT cursor).
  bool ApplyViewLimits();
  // The file-name prompt: a non-empty answer becomes SavedFileName as typed; an empty answer or
  // Cancel keeps the old name.
  void AskSavedFileName();

  // The `Crono` tick.
  void TrackPointer();
  // After a full repaint: the bar button the tracker follows is drawn as the tracker sees it.
  void RedrawTrackedBarButton();

  int TrackState() const { return trackState_; }
  RegionCode Pressed() const { return pressed_; }
  int HoldTicks() const { return holdTicks_; }
  int RetryStep() const { return retryStep_; }
  bool CloseLit() const { return closeLit_; }
  bool DiskLit() const { return diskLit_; }
  bool ViewLit(render::View view) const;

 private:
  bool Idle() const;
  // The bar button the tracker follows and its lit flag; nullptr when it follows none.
  bool* TrackedBarButton(BarButton& button);
  bool WalkRunsOrUnwinds() const;
  Point PointerInClient() const;
  bool CursorOverRegion(RegionCode code) const;
  void StartCrono(int intervalMs);
  void StopCrono();
  void Press(RegionCode code);
  void Release(RegionCode code);
  void StartHold(RegionCode code, render::Bevel sunkenLook);
  void DrawHeld(RegionCode code, bool sunken);
  void PressSelector(int item);
  void TrackHold();
  void TrackRetry();
  void TrackBarButton();
  void TrackGo();
  void ShowBarButton(int state, bool lit);

  platform::Platform& platform_;
  render::WindowState& state_;
  PanelHost& host_;
  const int cronoTimerId_;

  int trackState_ = track::kIdle;
  RegionCode pressed_{};
  bool pressPending_ = false;  // an accepted press waits for its release
  bool captured_ = false;      // the panel took the last press
  int holdTicks_ = 0;
  int retryStep_ = 1;
  bool closeLit_ = false;
  bool diskLit_ = false;
  std::array<bool, kViewHovers.size()> viewLit_{};
};

}  // namespace sx::mainwindow
