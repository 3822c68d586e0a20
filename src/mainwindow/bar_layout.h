#pragma once
// Places of the main window's controls: fixed lefts, tops as offsets below the bar top, sizes.
#include "render/geometry.h"

namespace sx::mainwindow::bar {

struct Control {
  int left, offsetBelowBar, width, height;
  Rect At(int barTop) const { return Rect::FromSize(left, barTop + offsetBelowBar, width, height); }
};

constexpr Control kClose{173, 7, 47, 11};
constexpr Control kDisk{233, 6, 14, 13};
constexpr Control kGo{262, 7, 57, 17};
constexpr Control kViewButtons[4] = {
    {337, 7, 11, 11}, {354, 7, 11, 11}, {371, 7, 11, 11}, {388, 7, 11, 11}};
constexpr Control kHelp{428, 6, 137, 13};
constexpr Control kMaker{8, 6, 97, 13};   // `Quentrix`: opens the About box
constexpr int kPanelOffsetBelowBar = 21;  // `PicCentral`

// The track slider and its two cursor images, client pixels (the same in every view).
constexpr Rect kSlider = Rect::FromSize(4, 8, 565, 9);
constexpr Rect kStartCursor = Rect::FromSize(16, 4, 16, 15);
constexpr Rect kEndCursor = Rect::FromSize(36, 4, 16, 15);

// The read-time chart: 80 × 25 at (484, bar top + 80) in the views with the panel.
constexpr int kChartLeft = 484;
constexpr int kChartOffsetBelowBar = 80;
constexpr int kChartWidth = 80;
constexpr int kChartHeight = 25;

// The "CURRENT TIME" clock: centre (398, bar top + 60), radius 15.
constexpr int kClockX = 398;
constexpr int kClockOffsetBelowBar = 60;
constexpr int kClockRadius = 15;

// The GO caption: y = bar top + 12; the field x 273..307, words centred on x = 290.
constexpr int kGoCaptionOffsetBelowBar = 12;

}  // namespace sx::mainwindow::bar
