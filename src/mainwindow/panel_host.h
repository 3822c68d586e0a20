#pragma once
// What the control-panel input needs from the main window: the drawers it asks to redraw, the
// mode dispatch, the GO button's hover flag, the edit state machine and the window's place on
// the screen. The main window implements it over the real drawers; tests use a recording fake.
#include "engine/shared_state.h"
#include "render/geometry.h"

namespace sx::mainwindow {

class PanelHost {
 public:
  virtual ~PanelHost() = default;

  // An operation is in progress: a dispatcher has not returned yet (also after STOP cleared
  // ActiveOperation while the walk unwinds) or an EDIT run goes on.
  virtual bool OperationInProgress() const = 0;
  // Screen position of the main window's client top-left (to map the pointer position).
  virtual Point ClientOrigin() const = 0;

  // Drawing. Looks of DrawPanelButton: 1 tab sunken, 2 tab raised, 3 button sunken, 4 raised.
  virtual void DrawPanelButton(int look, int group, int item) = 0;
  // The option panel of a mode 1..4 (DrawScanOptions .. DrawEditOptions).
  virtual void DrawOptionPanel(int mode) = 0;
  virtual void DrawStepSelector() = 0;
  // The RECOVER panel's RetryCounter read-out (four seven-segment digits at panel (135, 54)).
  virtual void DrawRetryReadout() = 0;
  virtual void ShowCloseButton(bool lit) = 0;
  virtual void ShowDiskButton(bool lit) = 0;
  virtual void ShowViewButton(int index, bool lit) = 0;
  // Redraws the cells of the transfer starting at (track, head, sector) in a test-state code.
  virtual void DrawTransferCells(int track, int head, int sector, engine::SectorTestCode code) = 0;

  // The mode dispatcher of `mode` with ModeSelect.
  virtual void SelectMode(int mode) = 0;
  // GoPressed of the GO animation: the pointer is over the GO button.
  virtual void SetGoPressed(bool pressed) = 0;
  // A request to the edit state machine (2..5 the actions, 7 cursor moved, 8 realign).
  virtual void EditAction(int code) = 0;
};

}  // namespace sx::mainwindow
