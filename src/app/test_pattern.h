#pragma once
// The window check pattern (`--test-pattern`): a checkerboard with a square cut out of the
// window's shape, and input echoed on stdout, so end-to-end tests can check pixels, shape,
// scaling and input delivery of the real window system.
//
// Lines printed (each flushed):  click X Y      left button pressed at client pixel (X, Y)
//                                move X Y       right button pressed there: the window moves with
//                                               the pointer until it is released
//                                release X Y    a button released at (X, Y)
//                                keydown K / keyup K   key codes as the handlers see them
//                                message -> BUTTON     after M: an Abort/Retry/Ignore message box
//                                input -> "TEXT" / input -> cancel   after T: a text prompt
//                                help           after H: the help page was asked for
//                                ticks N        after K: ticks of the 100 ms timer so far
//                                modal open / modal closed   after W: a small modal window
//                                               at (20, 20) of the pattern, closed by a click
// Q (released), the window system's close request and SIGINT/SIGTERM end it with exit 0.
#include "platform/platform.h"
#include "render/color.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx {

constexpr int kPatternWidth = 300;
constexpr int kPatternHeight = 200;
constexpr int kPatternCell = 8;                              // cells of 8 x 8 pixels
constexpr Color kPatternDark = Rgb(0x20, 0x40, 0x80);        // the cell at (0, 0)
constexpr Color kPatternLight = Rgb(0xE0, 0xC0, 0x10);       // its neighbours
constexpr Rect kPatternHole{100, 60, 140, 100};              // 40 x 40, cut out of the shape
constexpr Color kPatternModalColor = Rgb(0xC0, 0x30, 0x30);  // the modal window, all over
constexpr int kPatternModalWidth = 60;
constexpr int kPatternModalHeight = 40;
constexpr Point kPatternModalOffset{20, 20};  // from the pattern's top-left
constexpr int kPatternTimerId = 1;
constexpr int kPatternTimerMs = 100;

// Colour of the pattern at a client pixel (the hole included: the shape removes it).
Color TestPatternColor(int x, int y);
void DrawTestPattern(Surface& surface);
// The whole client area without the hole, as a union of rectangles.
Region TestPatternShape();

// Creates the pattern window centred in the screen's area, shows it and runs the platform's loop
// until it is closed; returns the exit code.
int RunTestPattern(platform::Platform& platform);

}  // namespace sx
