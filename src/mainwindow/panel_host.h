#pragma once
// What the control-panel input needs from the main window: the drawers it asks to redraw, the
// mode dispatch, the GO button's hover flag, the edit state machine and the window's place on
// the screen. The main window implements it over the real drawers; tests use a recording fake.
#include "engine/edit.h"
#include "engine/shared_state.h"
#include "render/bevel.h"
#include "render/geometry.h"
#include "render/panel_items.h"
#include "render/views.h"

namespace sx::mainwindow {

class PanelHost {
 public:
  virtual ~PanelHost() = default;

  // An operation is in progress: a dispatcher has not returned yet (also after STOP cleared
  // ActiveOperation while the walk unwinds) or an EDIT run goes on.
  virtual bool OperationInProgress() const = 0;
  // Screen position of the main window's client top-left (to map the pointer position).
  virtual Point ClientOrigin() const = 0;

  // Drawing: the frame of a pressable item in a look (the tabs deep, the buttons thin).
  virtual void DrawPanelButton(render::Bevel look, render::ItemFamily family, int item) = 0;
  // The option panel of a mode (DrawScanOptions .. DrawEditOptions).
  virtual void DrawOptionPanel(engine::Mode mode) = 0;
  virtual void DrawStepSelector() = 0;
  // The RECOVER panel's RetryCounter read-out (four seven-segment digits at panel (135, 54)).
  virtual void DrawRetryReadout() = 0;
  virtual void ShowCloseButton(bool lit) = 0;
  virtual void ShowDiskButton(bool lit) = 0;
  virtual void ShowViewButton(render::View view, bool lit) = 0;
  // Redraws the cells of the transfer starting at (track, head, sector) in a test-state code.
  virtual void DrawTransferCells(int track, int head, int sector, engine::SectorTestCode code) = 0;

  // The mode dispatcher of `mode` with ModeSelect.
  virtual void SelectMode(engine::Mode mode) = 0;
  // GoPressed of the GO animation: the pointer is over the GO button.
  virtual void SetGoPressed(bool pressed) = 0;
  // A request to the edit state machine (an action, the cursor moved, a realignment).
  virtual void EditAction(engine::EditRequest request) = 0;
};

}  // namespace sx::mainwindow
