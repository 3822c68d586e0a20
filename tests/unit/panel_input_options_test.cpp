// The control panel's option rules: SCAN presets and the READ rule, the FORMAT and RECOVER
// choices, toggles held and released, the selector and the view limits, the mode tabs.
#include <gtest/gtest.h>

#include "engine/edit.h"
#include "support/panel_fake_platform.h"

namespace sx::mainwindow {
namespace {

using testing::PanelRig;

// Panel points of the buttons used below.
constexpr Point kPreset[4] = {{}, {120, 45}, {120, 62}, {120, 79}};
constexpr Point kRead = {180, 53}, kWriteRead = {177, 67}, kVerify = {190, 63};
// Element 0 is left empty, as in kPreset, so that the index is the button's own number:
// kScanRight[n] is option row n + 6.
constexpr Point kScanRight[5] = {{}, {220, 35}, {220, 50}, {220, 65}, {220, 80}};  // rows 7..10
constexpr Point kOutside = {5, 5};

// Packs rows 4, 5 and 6 in the order of the Case arrays below, so one comparison covers the three
// methods.
std::array<bool, 3> Methods(const render::WindowState& s) {
  return {s.ScanOptions[4], s.ScanOptions[5], s.ScanOptions[6]};
}

class PanelOptions : public ::testing::Test {
 protected:
  void ClickPanel(Point p) { rig.Click(rig.Panel(p.x, p.y)); }
  PanelRig rig;
};

// The results fit a flip of the pressed method followed by a repair of READ. In the fourth row
// READ goes off, but WRITE AND READ still needs it and it returns. In the last row VERIFY goes
// off, no method is left, and READ takes its place.
TEST_F(PanelOptions, ReadStaysOnUnlessVerifyAloneIsOn) {
  struct Case {
    std::array<bool, 3> before;  // READ, WRITE AND READ, VERIFY
    Point button;
    std::array<bool, 3> after;
  };
  const Case cases[] = {
      {{true, false, false}, kRead, {true, false, false}},     // none left: READ comes back
      {{false, false, true}, kWriteRead, {true, true, true}},  // writing needs reading
      {{true, false, true}, kRead, {false, false, true}},      // verify alone is allowed
      {{true, true, false}, kRead, {true, true, false}},
      {{true, false, false}, kVerify, {true, false, true}},
      {{false, false, true}, kVerify, {true, false, false}},
  };
  for (const Case& c : cases) {
    // One rig serves all the cases, so the three rows are set afresh and the call log is emptied
    // before each press. Otherwise the check for a single "options 1" would also see the earlier
    // presses.
    rig.state.ScanOptions[4] = c.before[0];
    rig.state.ScanOptions[5] = c.before[1];
    rig.state.ScanOptions[6] = c.before[2];
    rig.host.calls.clear();
    ClickPanel(c.button);
    EXPECT_EQ(Methods(rig.state), c.after);
    EXPECT_EQ(rig.host.CallsStartingWith("options"), std::vector<std::string>{"options 1"});
    EXPECT_EQ(rig.input.TrackState(), track::kIdle);
  }
}

TEST_F(PanelOptions, PresetsSetRowsFourToTenAndKeepTheUserSet) {
  render::WindowState& s = rig.state;
  // Copied before the first press. The checks below rely on the panel starting with the user set
  // in force.
  const auto userStart = s.ScanOptions;
  ClickPanel(kPreset[1]);
  // Element 0 is a filler, so the index is the row. Rows 1 to 3 show which preset is current, 4 to
  // 6 are the methods, 7 to 10 the right column.
  const bool preset1[11] = {false, true, false, false, true, false, false, true, true, false, true};
  for (int row = 1; row <= 10; ++row)
    EXPECT_EQ(s.ScanOptions[row], preset1[row]) << row;
  EXPECT_EQ(s.ScanUserOptions, userStart);

  ClickPanel(kPreset[2]);
  const bool preset2[11] = {false, false, true, false, true, true, true, false, false, true, true};
  for (int row = 1; row <= 10; ++row)
    EXPECT_EQ(s.ScanOptions[row], preset2[row]) << row;

  ClickPanel(kPreset[3]);
  EXPECT_EQ(s.ScanOptions, userStart);
}

// A press under preset 1 or 2 keeps the options as they stand, adds its change and stores the
// result as the user set in place of the older one. Preset 1 plus row 9 thus becomes preset 3: row
// 1 goes out and row 3 is lit.
TEST_F(PanelOptions, ManualChangeUnderAPresetMakesTheUserPresetCurrent) {
  render::WindowState& s = rig.state;
  ClickPanel(kPreset[1]);
  ClickPanel(kScanRight[3]);  // SEARCH BAD SECTOR POSITION on
  auto changed = s.ScanOptions;
  EXPECT_TRUE(changed[3]);
  EXPECT_FALSE(changed[1]);
  EXPECT_TRUE(changed[9]);
  EXPECT_TRUE(changed[7]);  // the rest of preset 1 stays
  // Another preset and back: the changed options return.
  ClickPanel(kPreset[2]);
  // Preset 2 has rows 7 and 8 off, so their return shows that the changed set was stored and not
  // just left on the panel.
  ClickPanel(kPreset[3]);
  EXPECT_EQ(s.ScanOptions, changed);

  // A method press under preset 2 works the same way.
  ClickPanel(kPreset[2]);
  // Preset 2 has all three methods on. Without VERIFY the other two remain, a valid pair, so the
  // READ rule changes nothing more.
  ClickPanel(kVerify);  // VERIFY off
  EXPECT_TRUE(s.ScanOptions[3]);
  EXPECT_FALSE(s.ScanOptions[2]);
  EXPECT_FALSE(s.ScanOptions[6]);
  EXPECT_TRUE(s.ScanOptions[5]);
}

// A logged button entry gives the look, the button family and the item: look 3 is pressed in, 4 is
// raised, and the 8 is the row.
TEST_F(PanelOptions, HeldToggleActsOnReleaseOverTheSameButtonOnly) {
  render::WindowState& s = rig.state;
  const Point button = rig.Panel(kScanRight[2].x, kScanRight[2].y);  // row 8, on at start
  ASSERT_TRUE(s.ScanOptions[8]);
  rig.Press(button);
  EXPECT_EQ(rig.input.TrackState(), track::kPanelHold);
  EXPECT_EQ(rig.platform.IntervalOf(kCronoTimerId), kTrackIntervalMs);
  EXPECT_EQ(rig.host.calls.back(), "button 3 1 8");
  EXPECT_TRUE(s.ScanOptions[8]);  // nothing changes on the press

  // Moving the pointer does nothing by itself. The tracker samples it on the timer tick, so each
  // move needs one interval of virtual time before the look changes.
  rig.PointAt(rig.Panel(kOutside.x, kOutside.y));
  rig.platform.Advance(kTrackIntervalMs);
  EXPECT_EQ(rig.host.calls.back(), "button 4 1 8");  // raised while the pointer is away
  rig.PointAt(button);
  rig.platform.Advance(kTrackIntervalMs);
  EXPECT_EQ(rig.host.calls.back(), "button 3 1 8");

  // The button is sunken again at this moment, so the release has to raise it and stop the timer
  // even though the toggle is dropped.
  rig.Release(rig.Panel(kOutside.x, kOutside.y));
  EXPECT_TRUE(s.ScanOptions[8]);
  EXPECT_EQ(rig.host.calls.back(), "button 4 1 8");
  EXPECT_FALSE(rig.platform.TimerRunning(kCronoTimerId));
  EXPECT_EQ(rig.input.TrackState(), track::kIdle);

  rig.Click(button);
  EXPECT_FALSE(s.ScanOptions[8]);
}

// Two conditions guard the choices, ActiveOperation and the host's inProgress, and each is tried
// with the other one clear. The choices exclude each other: taking row 2 clears row 1.
TEST_F(PanelOptions, FormatAndRecoverChoicesOnlyWhenIdle) {
  render::WindowState& s = rig.state;
  s.SelectedMode = engine::Mode::kFormat;
  ClickPanel({170, 62});  // QUICK FORMAT
  EXPECT_TRUE(s.FormatOptions[2]);
  EXPECT_FALSE(s.FormatOptions[1]);

  // A walk stopped by GO is still unwinding: ActiveOperation is 0 already.
  rig.host.inProgress = true;
  ClickPanel({170, 45});
  EXPECT_TRUE(s.FormatOptions[2]);
  ClickPanel({220, 35});  // MARK BAD TRACK stays live
  EXPECT_FALSE(s.FormatOptions[3]);

  s.SelectedMode = engine::Mode::kRecover;
  // Cleared so that ActiveOperation alone has to refuse the press.
  rig.host.inProgress = false;
  s.ActiveOperation = engine::Mode::kRecover;
  ClickPanel({172, 63});  // LOAD refused while RECOVER runs
  EXPECT_TRUE(s.RecoverOptions[1]);
  EXPECT_FALSE(s.RecoverOptions[2]);
  s.ActiveOperation = engine::Mode::kNone;
  ClickPanel({172, 63});
  EXPECT_TRUE(s.RecoverOptions[2]);
  EXPECT_FALSE(s.RecoverOptions[1]);
}

// These points are rows 9 and 10 in SCAN mode, so SelectedMode decides what a point means. The
// empty log shows that not even a pressed look is drawn.
TEST_F(PanelOptions, FormatLampsTakeNoInput) {
  render::WindowState& s = rig.state;
  s.SelectedMode = engine::Mode::kFormat;
  ClickPanel({220, 65});
  ClickPanel({220, 80});
  EXPECT_FALSE(s.FormatOptions[5]);
  EXPECT_FALSE(s.FormatOptions[6]);
  EXPECT_TRUE(rig.host.calls.empty());
}

// With nothing running, the central and small views force a step of 1 and clear the searches. A
// running SCAN or RECOVER keeps its settings in those views. FORMAT forces the step to 1 even in
// the full view, but leaves the searches alone there.
TEST(PanelViewLimits, TableOfViewsAndOperations) {
  struct Case {
    render::View view;
    engine::Mode op;
    int stepBefore;
    int stepAfter;
    bool searchesCleared;
  };
  const Case cases[] = {
      {render::View::kFull, engine::Mode::kNone, 3, 3, false},
      {render::View::kSurface, engine::Mode::kNone, 4, 4, false},
      {render::View::kCentral, engine::Mode::kNone, 3, 1, true},
      {render::View::kSmall, engine::Mode::kNone, 2, 1, true},
      {render::View::kCentral, engine::Mode::kNone, 1, 1, true},
      {render::View::kSmall, engine::Mode::kScan, 3, 3, false},
      {render::View::kCentral, engine::Mode::kRecover, 4, 4, false},
      {render::View::kFull, engine::Mode::kFormat, 4, 1, false},
      {render::View::kCentral, engine::Mode::kFormat, 2, 1, true},
      {render::View::kCentral, engine::Mode::kEdit, 3, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("view " + std::to_string(render::ToNumber(c.view)) + " op " +
                 std::to_string(engine::ToNumber(c.op)));
    render::WindowState s;
    s.CurrentView = c.view;
    s.ActiveOperation = c.op;
    s.SectorsPerRead = c.stepBefore;
    s.ScanOptions[9] = true;
    s.RecoverOptions[5] = true;
    // The result reports a change of the step alone. In the fifth row the searches are cleared
    // while the step stays 1, and the call returns false.
    EXPECT_EQ(ApplyViewLimits(s), c.stepAfter != c.stepBefore);
    EXPECT_EQ(s.SectorsPerRead, c.stepAfter);
    EXPECT_EQ(s.ScanOptions[9], !c.searchesCleared);
    EXPECT_EQ(s.RecoverOptions[5], !c.searchesCleared);
  }
}

// The table above has row 9 cleared in the central view when nothing runs, so a press on its
// button cannot leave it on.
TEST_F(PanelOptions, SearchToggleInCentralViewIsClearedAtOnce) {
  rig.state.CurrentView = render::View::kCentral;
  ClickPanel(kScanRight[3]);
  EXPECT_FALSE(rig.state.ScanOptions[9]);
  EXPECT_TRUE(rig.state.ScanOptions[3]);
}

// The cells run from 4 down to 1, 25 pixels apart from x = 19, so x = 20 falls in cell 4 and x =
// 70 in cell 2.
TEST_F(PanelOptions, SelectorCellsAndTheirGuards) {
  render::WindowState& s = rig.state;
  ClickPanel({20, 110});
  EXPECT_EQ(s.SectorsPerRead, 4);
  ClickPanel({70, 110});
  EXPECT_EQ(s.SectorsPerRead, 2);
  EXPECT_EQ(rig.host.calls.back(), "selector");

  // The step is 2 here and the press asks for 4, so a guard that let it through would show. First
  // ActiveOperation refuses alone, then inProgress does.
  s.ActiveOperation = engine::Mode::kScan;
  ClickPanel({20, 110});
  EXPECT_EQ(s.SectorsPerRead, 2);
  s.ActiveOperation = engine::Mode::kNone;
  rig.host.inProgress = true;  // unwinding
  ClickPanel({20, 110});
  EXPECT_EQ(s.SectorsPerRead, 2);
  rig.host.inProgress = false;

  s.CurrentView = render::View::kCentral;
  // The four cells are all tried, since the central view allows a step of 1 whichever is pressed.
  for (int x : {20, 45, 70, 95}) {
    ClickPanel({x, 110});
    EXPECT_EQ(s.SectorsPerRead, 1);
  }
}

// ActiveOperation and inProgress are both set, which blocks the selector in the test above; EDIT
// is the exception.
TEST_F(PanelOptions, SelectorDuringEditRemovesRealignsAndRedrawsTheCursor) {
  render::WindowState& s = rig.state;
  s.SelectedMode = engine::Mode::kEdit;
  s.ActiveOperation = engine::Mode::kEdit;
  rig.host.inProgress = true;
  s.SectorsPerRead = 4;
  s.EditTrack = 5;
  s.EditHead = 1;
  s.EditSector = 7;
  // Sector numbers count from 1 through both sides of each track: 5 * 36 + 18 + 7 = 205 for track
  // 5, head 1, sector 7.
  s.SectorTest[disk::kGeometry1440.SectorNumberAt(5, 1, 7)] = engine::SectorTestCode::kFailed;
  ClickPanel({70, 110});
  EXPECT_EQ(s.SectorsPerRead, 2);
  // Comparing the whole log fixes the order: the cell at the old cursor position is drawn first,
  // then the selector, and the edit requests come last. It also shows that the selector draws no
  // pressed look.
  const std::vector<std::string> expected = {"cells 5 1 7 3", "selector", "edit 8", "edit 7"};
  EXPECT_EQ(rig.host.calls, expected);
}

// Tabs are 18 pixels apart from y = 28, so y = 50 is tab 2 and y = 32 is tab 1. The press draws
// the look and the selection waits for the release.
TEST_F(PanelOptions, TabsSelectOnReleaseWhenNothingRuns) {
  const Point tab2 = rig.Panel(280, 50);
  rig.Press(tab2);
  EXPECT_EQ(rig.host.calls.back(), "button 1 6 2");
  rig.Release(tab2);
  EXPECT_EQ(rig.host.calls.back(), "select 2");

  // The running mode's tab can be held, but not selected; other tabs ignore the press.
  rig.host.calls.clear();
  rig.state.ActiveOperation = engine::Mode::kScan;
  rig.host.inProgress = true;
  rig.Click(rig.Panel(280, 32));
  rig.Click(tab2);
  EXPECT_EQ(rig.host.calls, std::vector<std::string>{"button 1 6 1"});

  // While a stopped walk unwinds no tab acts.
  rig.host.calls.clear();
  // inProgress is still true from the step above, and it alone has to block the tab.
  rig.state.ActiveOperation = engine::Mode::kNone;
  rig.Click(tab2);
  EXPECT_TRUE(rig.host.calls.empty());
}

TEST_F(PanelOptions, EditButtonsSendTheirRequestsOnlyDuringARun) {
  render::WindowState& s = rig.state;
  s.SelectedMode = engine::Mode::kEdit;
  const Point actions[4] = {{225, 35}, {225, 50}, {225, 65}, {225, 80}};
  for (Point p : actions)
    ClickPanel(p);
  EXPECT_TRUE(rig.host.CallsStartingWith("edit").empty());
  s.ActiveOperation = engine::Mode::kEdit;
  for (Point p : actions)
    ClickPanel(p);
  const std::vector<std::string> expected = {"edit 2", "edit 3", "edit 4", "edit 5"};
  // The log was not emptied after the idle presses, so this equality also confirms that they sent
  // nothing.
  EXPECT_EQ(rig.host.CallsStartingWith("edit"), expected);
  // The option lamps 1..5 toggle during a run.
  ClickPanel({120, 52});
  EXPECT_TRUE(s.EditOptions[2]);
}

TEST_F(PanelOptions, PressIgnoredWhileTheTrackerFollowsAHoverHasNoReleaseEffect) {
  render::WindowState& s = rig.state;
  const Point row7 = rig.Panel(kScanRight[1].x, kScanRight[1].y);
  // Leaves row 7 as the last accepted press. If a later release acted on that old press, it would
  // switch row 7 off again, which the final check would catch.
  rig.Click(row7);  // row 7 on; the last press was row 7
  ASSERT_TRUE(s.ScanOptions[7]);
  rig.input.HoverBarButton(BarButton::kClose);
  ASSERT_EQ(rig.input.TrackState(), track::kCloseHover);
  rig.Press(rig.Panel(kPreset[1].x, kPreset[1].y));
  EXPECT_FALSE(s.ScanOptions[1]);
  rig.Release(rig.Panel(kPreset[1].x, kPreset[1].y));
  EXPECT_EQ(rig.input.TrackState(), track::kIdle);  // the release ends the tracking

  rig.input.HoverBarButton(BarButton::kDisk);
  // Ignored because a hover is being followed. The release over the same button must not pair up
  // with the click on row 7 made earlier.
  rig.Press(row7);
  rig.Release(row7);
  EXPECT_TRUE(s.ScanOptions[7]);
}

TEST_F(PanelOptions, PressesOutsideThePanelAreNotThePanels) {
  EXPECT_FALSE(rig.Press({300, 100}));  // the sector map
  EXPECT_FALSE(rig.Release({300, 100}));
  rig.state.CurrentView = render::View::kSurface;
  // In the full view this is the point of preset 1, as the panel starts at y = 284. The surface
  // view has no panel, so the press is not taken.
  EXPECT_FALSE(rig.Press({120, 284 + 45}));
  EXPECT_FALSE(rig.state.ScanOptions[1]);
}

}  // namespace
}  // namespace sx::mainwindow
