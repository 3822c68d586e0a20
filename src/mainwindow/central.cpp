#include "mainwindow/central.h"

#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/edit.h"
#include "mainwindow/bar_layout.h"
#include "mainwindow/hints.h"
#include "mainwindow/regions.h"
#include "mainwindow/sector_hint.h"
#include "mainwindow/timer_ids.h"
#include "render/bar_buttons.h"
#include "render/bitmap_text.h"
#include "render/clock_hands.h"
#include "render/map_cells.h"
#include "render/option_panels.h"
#include "render/panel_layout.h"
#include "render/panels.h"
#include "render/segment_digits.h"
#include "render/text_format.h"
#include "render/views.h"
#include "resources/skin.h"

namespace sx::mainwindow {

namespace {

// The slider: 80 positions, end position 80, fore colour 255 (red).
constexpr int kSliderPositions = 80;
constexpr controls::OleColor kSliderForeColor = 255;
// The chart: back colour 2237442, draw width 2, fore colour 10156628 (&H00BBGGRR& values).
constexpr controls::OleColor kChartBackColor = 2237442;
// Red is the lowest byte: 10156628 is &H9AFA54, which gives blue 154, green 250 and red 84.
constexpr controls::OleColor kChartForeColor = 10156628;
constexpr int kChartDrawWidth = 2;

const char kWindowText[] = " Sectorix";
const char kSliderToolTip[] = "Start & End Position";
const char kStartCursorToolTip[] = "Test start track ";
const char kEndCursorToolTip[] = "Test end track";

}  // namespace

Central::Central(platform::Platform& platform, engine::Session& session, render::WindowState& state,
                 const resources::Skin& skin, std::function<void()> quit)
    : platform_(platform),
      session_(session),
      state_(state),
      skin_(skin),
      quit_(std::move(quit)),
      startEnd_(platform, bar::kSlider.Width(), bar::kSlider.Height()),
      timedWave_(platform, bar::kChartWidth, bar::kChartHeight) {}

Central::~Central() {
  session_.engine.display = nullptr;
  session_.engine.EditRunEnded = nullptr;
  for (int id : {timer::kTempo, timer::kToolTip, timer::kGo})
    platform_.StopTimer(id);
}

int Central::BarTop() const {
  return render::BarTop(state_.CurrentView);
}

void Central::Load() {
  render::WindowState& s = state_;
  s.Reset();
  window_ = platform_.CreateWindow(*this, render::kClientWidth,
                                   render::ClientSize(render::View::kFull).height);
  session_.engine.display = this;
  session_.engine.EditRunEnded = [this](const engine::Outcome&) { OperationEnded(); };
  panelInput_ = std::make_unique<PanelInput>(platform_, s, *this);

  // The slider and its host.
  controls::DragPosProperties slider;
  slider.Positions = kSliderPositions;
  slider.StartPosition = 1;
  slider.EndPosition = kSliderPositions;
  slider.Picture = skin_.SliderStrip();
  slider.ForeColor = kSliderForeColor;
  startEnd_.ReadProperties(slider);
  startEnd_.SetForm(*window_, bar::kSlider.left, bar::kSlider.top);
  startEnd_.SetCursorImages(bar::kStartCursor, bar::kEndCursor);
  startEnd_.SetOnDrawn([this] {
    startEnd_.CopyTo(window_->Canvas());
    Show(startEnd_.HostRect());
    SetSliderToolTips();
  });

  controls::TimedWaveProperties chart;
  chart.BackColor = kChartBackColor;
  chart.ForeColor = kChartForeColor;
  chart.DrawWidth = kChartDrawWidth;
  timedWave_.ReadProperties(chart);
  timedWave_.SetOnAdded([this] { CopyChart(); });

  GoFrame = 5;
  GoPressed = false;
  SwitchView(render::View::kFull);
  window_->SetTitle(kWindowText);
  window_->SetIcon(skin_.Icon());
  // Centred on the screen when first shown (FULL VIEW's size).
  Rect screen = platform_.ScreenArea();
  window_->Move(screen.left + (screen.Width() - window_->Canvas().Width()) / 2,
                screen.top + (screen.Height() - window_->Canvas().Height()) / 2);
  platform_.StartTimer(timer::kTempo, timer::kTempoMs, [this] { TempoTick(); });
  platform_.StartTimer(timer::kToolTip, timer::kToolTipMs, [this] { ToolTipTick(); });
  window_->Show();
}

// The window system's tool tips of the slider; the cursors' images move with the cursors.
void Central::SetSliderToolTips() {
  window_->SetToolTips({{startEnd_.StartCursorImage(), kStartCursorToolTip},
                        {startEnd_.EndCursorImage(), kEndCursorToolTip},
                        {bar::kSlider, kSliderToolTip}});
}

// Does nothing while no window exists, so a control's callback may reach it early.
void Central::Show(const Rect& r) {
  if (window_) window_->Refresh(r);
}

void Central::SwitchView(render::View view) {
  render::ViewLayout layout;
  if (!render::LayoutOfView(view, layout)) return;
  render::WindowState& s = state_;
  s.CurrentView = view;
  window_->SetClientSize(render::kClientWidth, layout.clientHeight);
  Region region = render::BuildWindowRegion(skin_.CentralPics(resources::central::kMask), view,
                                            render::kWhiteTransparent);
  window_->SetShape(render::ClientShape(region));
  bool stepChanged = panelInput_->ApplyViewLimits();
  RepaintWindow();
  if (s.ActiveOperation == engine::Mode::kEdit && stepChanged) {
    engine::EditAction(session_, engine::EditRequest::kAlignCursor);
    engine::EditAction(session_, engine::EditRequest::kShowCursor);
  }
}

void Central::RepaintWindow() {
  render::WindowState& s = state_;
  Surface& canvas = window_->Canvas();
  render::PaintTopBackground(canvas, skin_, s.CurrentView, s.geometry);
  render::PaintPanelBackground(canvas, skin_, s.CurrentView, ClockShown);
  render::PaintModePicture(canvas, skin_, s);
  DrawModeOptions();
  render::DrawStepSelector(canvas, skin_, s);
  render::DrawModeTabs(canvas, s);
  RedrawSectorMap();
  PaintGoFrame();
  DrawGoCaption();
  // A bar button that the tracker holds lit under the pointer is drawn lit again.
  panelInput_->RedrawTrackedBarButton();
  window_->Refresh();
  platform_.Yield();
}

void Central::DrawModeOptions() {
  render::DrawModeOptions(window_->Canvas(), skin_, state_, session_.engine.FatUnreadable);
  Show(window_->Canvas().Bounds());
}

// GO button ---------------------------------------------------------------------------------

void Central::PaintGoFrame() {
  render::DrawGoFrame(window_->Canvas(), skin_, state_.CurrentView, GoFrame);
  Show(bar::OnBar(render::layout::bar::kGo, BarTop()));
}

void Central::DrawGoCaption() {
  render::DrawGoCaption(window_->Canvas(), skin_, state_, GoFrame);
  Show(bar::OnBar(render::layout::bar::kGo, BarTop()));
}

void Central::GoHoverStart() {
  if (GoFrame > 0) {
    if (!platform_.TimerRunning(timer::kGo))
      platform_.StartTimer(timer::kGo, timer::kGoMs, [this] { GoTick(); });
    GoPressed = true;
  }
}

void Central::GoTick() {
  bool running = state_.ActiveOperation != engine::Mode::kNone;
  if (GoPressed) {
    if (GoFrame <= 0) return;
    --GoFrame;
    if (running && GoFrame > 0) GoFrame = 0;
    PaintGoFrame();
    if (GoFrame == 0) DrawGoCaption();
  } else {
    if (GoFrame >= 5) {
      platform_.StopTimer(timer::kGo);
      return;
    }
    ++GoFrame;
    if (running && GoFrame < 5) GoFrame = 5;
    PaintGoFrame();
  }
}

void Central::GoRelease() {
  render::WindowState& s = state_;
  if (s.ActiveOperation != engine::Mode::kNone) {
    engine::RequestStop(session_);
    DrawGoCaption();
    return;
  }
  if (GoFrame != 0) return;
  Dispatch(s.SelectedMode, kModeStart);
}

// Cells, read-outs, chart --------------------------------------------------------------------

void Central::DrawAreaCell(engine::SectorAreaCode areaCode, disk::DiskPosition at) {
  Show(reportedAreas_.Draw(window_->Canvas(), state_.CurrentView, areaCode, at.track, at.head,
                           at.sector));
}

void Central::DrawTestCell(disk::DiskPosition at, engine::SectorTestCode code) {
  Show(render::DrawReportedTestCell(window_->Canvas(), state_.CurrentView, state_, at.track,
                                    at.head, at.sector, code));
}

void Central::DrawTransferCells(int track, int head, int sector, engine::SectorTestCode code) {
  render::DrawTransferCells(window_->Canvas(), state_, track, head, sector, code);
  Show(Rect{0, 0, render::kClientWidth, render::kSurfaceTopHeight});
}

void Central::RedrawSectorMap() {
  render::MapBackdrop backdrop;
  backdrop.paintBackground = [this](Surface& target, render::View view) {
    render::PaintTopBackground(target, skin_, view, state_.geometry);
  };
  backdrop.drawCursors = [this] { startEnd_.DrawCursor(); };
  render::RedrawSectorMap(window_->Canvas(), state_, backdrop);
  reportedAreas_.Reset(state_);
  Show(Rect{0, 0, render::kClientWidth, render::kSurfaceTopHeight});
}

void Central::DrawPanelNumber(Point at, int value, int digits) {
  if (!render::PanelShown(state_.CurrentView)) return;
  const int y = at.y + BarTop();
  render::DrawSegmentNumber(window_->Canvas(), at.x, y, value, digits);
  Show(Rect::FromSize(at.x, y, digits * 8, 12));
}

void Central::DrawPanelTime(Point at, long long seconds) {
  if (!render::PanelShown(state_.CurrentView)) return;
  const int y = at.y + BarTop();
  render::DrawBitmapText(window_->Canvas(), skin_, at.x, y, render::FormatHms(seconds),
                         render::text_style::kDigits);
  Show(Rect::FromSize(at.x, y, 60, 9));
}

void Central::ShowPosition(disk::DiskPosition at) {
  namespace position = render::layout::position;
  DrawPanelNumber(position::kTrack, at.track, 2);
  DrawPanelNumber(position::kHead, at.head, 1);
  DrawPanelNumber(position::kSector, at.sector, 2);
  DrawPanelNumber(position::kNumber, session_.io.geometry.SectorNumberAt(at), 4);
}

void Central::ShowClocks(const engine::Clocks& clocks) {
  namespace place = render::layout::clocks;
  DrawPanelTime(place::kFinishTime, clocks.finishTime);
  DrawPanelTime(place::kTimeLeft, clocks.timeLeft);
  DrawPanelTime(place::kTimeElapsed, clocks.timeElapsed);
  DrawPanelTime(place::kTotalTime, clocks.totalTime);
}

void Central::ShowSectorsLeft(int count) {
  DrawPanelNumber(render::layout::recover::kSectorsLeft, count,
                  render::layout::recover::kCountDigits);
}

void Central::ShowReadsLeft(int count) {
  DrawPanelNumber(render::layout::recover::kRetryCount, count,
                  render::layout::recover::kCountDigits);
}

void Central::ClearChart() {
  timedWave_.Clear();
}
void Central::AddChartPoint() {
  timedWave_.Add();
}

void Central::CopyChart() {
  render::View view = state_.CurrentView;
  if (!render::PanelShown(view)) return;
  int top = BarTop() + bar::kChartOffsetBelowBar;
  window_->Canvas().Copy(timedWave_.Image(), bar::kChartLeft, top);
  Show(Rect::FromSize(bar::kChartLeft, top, timedWave_.Width(), timedWave_.Height()));
}

void Central::DrawStepSelector() {
  render::DrawStepSelector(window_->Canvas(), skin_, state_);
  Show(window_->Canvas().Bounds());
}

void Central::DrawFormatReadouts() {
  if (!render::PanelShown(state_.CurrentView)) return;
  render::DrawFormatReadouts(window_->Canvas(), skin_, state_, render::CountMapSpace(state_));
  Show(window_->Canvas().Bounds());
}

void Central::DrawEditOptions() {
  render::DrawEditOptions(window_->Canvas(), skin_, state_, render::CountMapSpace(state_));
  Show(window_->Canvas().Bounds());
}

void Central::DrawEditReadouts() {
  render::DrawEditCounts(window_->Canvas(), skin_, state_, render::CountMapSpace(state_));
  Show(window_->Canvas().Bounds());
}

// Panel host ---------------------------------------------------------------------------------

bool Central::OperationInProgress() const {
  // Also while a stopped EDIT run still finishes the request it was in.
  return dispatchDepth_ > 0 || state_.ActiveOperation != engine::Mode::kNone ||
         session_.engine.EditRunning;
}

Point Central::ClientOrigin() const {
  return window_->Position();
}

void Central::DrawPanelButton(render::Bevel look, render::ItemFamily family, int item) {
  render::DrawPanelButton(window_->Canvas(), state_, look, family, item);
  Show(window_->Canvas().Bounds());
}

void Central::DrawOptionPanel(engine::Mode mode) {
  render::WindowState& s = state_;
  Surface& canvas = window_->Canvas();
  render::SpaceCounts space = render::CountMapSpace(s);
  switch (mode) {
    case engine::Mode::kScan:
      render::DrawScanOptions(canvas, skin_, s);
      break;
    case engine::Mode::kFormat:
      render::DrawFormatOptions(canvas, skin_, s, space);
      break;
    case engine::Mode::kRecover:
      render::DrawRecoverOptions(canvas, skin_, s, session_.engine.FatUnreadable);
      break;
    case engine::Mode::kEdit:
      render::DrawEditOptions(canvas, skin_, s, space);
      break;
    case engine::Mode::kNone:
      return;
  }
  Show(canvas.Bounds());
}

void Central::DrawRetryReadout() {
  render::DrawRetryCount(window_->Canvas(), state_);
  Show(window_->Canvas().Bounds());
}

void Central::ShowCloseButton(bool lit) {
  render::DrawCloseButton(window_->Canvas(), skin_, state_.CurrentView, lit);
  Show(bar::OnBar(render::layout::bar::kClose, BarTop()));
}

void Central::ShowDiskButton(bool lit) {
  render::DrawDiskButton(window_->Canvas(), skin_, state_.CurrentView, lit);
  Show(bar::OnBar(render::layout::bar::kDisk, BarTop()));
}

void Central::ShowViewButton(render::View view, bool lit) {
  render::DrawViewButton(window_->Canvas(), skin_, state_.CurrentView, view, lit);
  Show(BarButtonRect(ButtonOfView(view), state_.CurrentView));
}

void Central::SelectMode(engine::Mode mode) {
  Dispatch(mode, kModeSelect);
}

void Central::EditAction(engine::EditRequest request) {
  engine::EditAction(session_, request);
}

// Timers -------------------------------------------------------------------------------------

void Central::TempoTick() {
  render::View view = state_.CurrentView;
  if (!render::PanelShown(view)) return;
  int now = render::SecondsOfDay(platform_.LocalNow());
  if (now == ClockShown) return;
  int cy = BarTop() + bar::kClockOffsetBelowBar;
  Surface& canvas = window_->Canvas();
  if (ClockShown >= 0)
    render::DrawClockHands(canvas, ClockShown, false, bar::kClockX, cy, bar::kClockRadius);
  render::DrawClockHands(canvas, now, true, bar::kClockX, cy, bar::kClockRadius);
  ClockShown = now;
  Show(Rect{bar::kClockX - bar::kClockRadius - 1, cy - bar::kClockRadius - 1,
            bar::kClockX + bar::kClockRadius + 2, cy + bar::kClockRadius + 2});
}

void Central::ToolTipTick() {
  Point screen = platform_.CursorPos();
  Point origin = platform_.ClientToScreen(*window_, {0, 0});
  Point client{screen.x - origin.x, screen.y - origin.y};
  const render::WindowState& s = state_;
  const bool mapFatKnown = !session_.engine.FatUnreadable;
  if (std::optional<std::string> cell = SectorHintLineAt(client, s, mapFatKnown, sectorNames_)) {
    if (ShowHintLine(window_->Canvas(), skin_, s.CurrentView, *cell))
      Show(HintLineRect(s.CurrentView));
    return;
  }
  RegionCode code = HoverRegionAtClient(client, s.CurrentView, s.SelectedMode);
  if (ShowHint(window_->Canvas(), skin_, s, code)) Show(HintLineRect(s.CurrentView));
}

}  // namespace sx::mainwindow
