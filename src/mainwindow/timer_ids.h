#pragma once
// Platform timer ids of the main window and its controls, in one place so none collide.
namespace sx::mainwindow::timer {

constexpr int kTempo = 40;    // 1000 ms: the clock
constexpr int kToolTip = 41;  // 500 ms: the hint line
constexpr int kGo = 42;       // 100 ms: the GO animation
constexpr int kTempoMs = 1000;
constexpr int kToolTipMs = 500;
constexpr int kGoMs = 100;
constexpr int kCloseRetry = 43;  // a close waiting for a stopped EDIT run to end
constexpr int kCloseRetryMs = 10;
// Also in use: 46 EditTimer (engine/edit.h), 51 the slider's drag timer (controls/drag_pos.h),
// the pointer tracker's Crono (mainwindow/panel_input.h).

}  // namespace sx::mainwindow::timer
