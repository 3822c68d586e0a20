#pragma once
// Places of the main window's controls that the renderer's bar layout (render/panel_layout.h)
// and the region table (mainwindow/regions.h) do not hold: the slider, the chart and the clock.
#include "render/geometry.h"
#include "render/panel_layout.h"

namespace sx::mainwindow::bar {

// A button-bar area of the renderer's layout (y counted from the bar top) in client pixels.
constexpr Rect OnBar(const Rect& area, int barTop) {
  return Rect{area.left, area.top + barTop, area.right, area.bottom + barTop};
}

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

}  // namespace sx::mainwindow::bar
