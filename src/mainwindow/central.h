#pragma once
// Central: the main window — start-up, the four views and the window shape, the full repaint,
// dragging, the clock, the hint line, the chart copy, help and About, and the GO button with
// the mode dispatch. It is the display the engine draws through and the host of the panel input.
#include <functional>
#include <memory>
#include <optional>

#include "controls/drag_pos.h"
#include "controls/timed_wave.h"
#include "engine/display.h"
#include "engine/operation.h"
#include "engine/outcome.h"
#include "engine/sector_names.h"
#include "engine/session.h"
#include "mainwindow/panel_host.h"
#include "mainwindow/panel_input.h"
#include "platform/platform.h"
#include "render/reported_cells.h"
#include "render/view_state.h"
#include "resources/skin.h"

namespace sx::about {
class AboutBox;
}

namespace sx::mainwindow {

class Central final : public platform::WindowHandler, public engine::Display, public PanelHost {
 public:
  // Over the engine's `session`, whose state is `state`'s engine part, drawn with `skin` in a
  // window of `platform`; `quit` ends the program once a close has finished the drive.
  Central(platform::Platform& platform, engine::Session& session, render::WindowState& state,
          const resources::Skin& skin, std::function<void()> quit);
  ~Central() override;
  Central(const Central&) = delete;
  Central& operator=(const Central&) = delete;

  // Start-up: start values, the slider's host, FULL VIEW, the window text, timers.
  void Load();
  platform::Window& Window() { return *window_; }

  // View switch (`PicWindow` click) and the full repaint.
  void SwitchView(render::View view);
  void RepaintWindow();

  // GO button and dispatch.
  void GoHoverStart();
  void GoRelease();
  void GoTick();
  void PaintGoFrame();
  void DrawGoCaption();
  void DrawModeOptions();
  void Dispatch(engine::Mode mode, int action);
  void DiskButton();
  // The close button's path; during an operation it stops it first and closes when its
  // dispatcher has returned.
  void CloseButton();
  void OpenAbout();

  int GoFrame = 5;
  bool GoPressed = false;
  int ClockShown = -1;

  controls::DragPos& Slider() { return startEnd_; }
  // The About box's window while it is open, else nullptr.
  platform::Window* AboutWindow();
  // Closes the About box if it is open.
  void CloseAbout();
  controls::TimedWave& Chart() { return timedWave_; }

  // WindowHandler
  void OnMouseDown(platform::MouseButton button, int x, int y) override;
  void OnMouseUp(platform::MouseButton button, int x, int y) override;
  void OnMouseMove(int buttons, int x, int y) override;
  void OnKeyDown(int keyCode) override;
  void OnKeyUp(int keyCode) override;
  void OnCloseRequest() override { CloseButton(); }

  // engine::Display
  int StartPosition() const override { return startEnd_.StartPosition(); }
  int EndPosition() const override { return startEnd_.EndPosition(); }
  void DrawAreaCell(engine::SectorAreaCode areaCode, disk::DiskPosition at) override;
  void DrawTestCell(disk::DiskPosition at, engine::SectorTestCode code) override;
  void RedrawSectorMap() override;
  void ShowPosition(disk::DiskPosition at) override;
  void ShowClocks(const engine::Clocks& clocks) override;
  void ShowSectorsLeft(int count) override;
  void ShowReadsLeft(int count) override;
  void ClearChart() override;
  void AddChartPoint() override;
  void DrawStepSelector() override;
  void DrawFormatReadouts() override;
  void DrawEditOptions() override;
  void DrawEditReadouts() override;

  // PanelHost
  bool OperationInProgress() const override;
  Point ClientOrigin() const override;
  void DrawPanelButton(render::Bevel look, render::ItemFamily family, int item) override;
  void DrawOptionPanel(engine::Mode mode) override;
  void DrawRetryReadout() override;
  void ShowCloseButton(bool lit) override;
  void ShowDiskButton(bool lit) override;
  void ShowViewButton(render::View view, bool lit) override;
  void DrawTransferCells(int track, int head, int sector, engine::SectorTestCode code) override;
  void SelectMode(engine::Mode mode) override;
  void SetGoPressed(bool pressed) override { GoPressed = pressed; }
  void EditAction(engine::EditRequest request) override;

  // Pixels changed: show them.
  void Show(const Rect& r);

  // The pointer's look: the arrow, the hand over the links, the two-way arrow over the slider.
  enum class PointerLook { kArrow, kLink, kTrack };
  void ShowPointer(PointerLook look);

 private:
  int BarTop() const;
  // The read-outs in panel coordinates (y from the bar top), drawn only in the views with the
  // control panel.
  void DrawPanelNumber(Point at, int value, int digits);
  void DrawPanelTime(Point at, long long seconds);
  void TempoTick();
  void ToolTipTick();
  void CopyChart();
  void SetSliderToolTips();
  void FinishCloseIfRequested();
  // The mode dispatch: what GO starts in a mode, with the window's part in it (GO's caption,
  // the slider's start, the option panel after the disk check); nothing for no mode.
  std::optional<engine::Operation> OperationFor(engine::Mode mode);
  // The window's part of an operation's end, an EDIT run's too (when its stop has been carried
  // out): the GO caption back, a close that waited for it completed.
  void OperationEnded();

  platform::Platform& platform_;
  engine::Session& session_;
  render::WindowState& state_;
  const resources::Skin& skin_;
  std::function<void()> quit_;
  std::unique_ptr<platform::Window> window_;
  controls::DragPos startEnd_;
  controls::TimedWave timedWave_;
  std::unique_ptr<PanelInput> panelInput_;
  engine::SectorNames sectorNames_;      // the hint line's names of map cells
  render::ReportedAreas reportedAreas_;  // the areas the map's cells show
  about::AboutBox* aboutBox_ = nullptr;  // while the About box is open
  PointerLook pointerLook_ = PointerLook::kArrow;
  int dispatchDepth_ = 0;  // a dispatcher has not returned yet
  bool closeRequested_ = false;
  bool closed_ = false;
};

// Dispatcher actions.
constexpr int kModeSelect = 1;
constexpr int kModeStart = 2;

}  // namespace sx::mainwindow
