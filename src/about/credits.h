#pragma once
// The About box's credit lines: each grows out of the centre, stays, and then shrinks away,
// flies past the viewer or vanishes, one step per frame.
#include <array>
#include <functional>
#include <string_view>

#include "render/color.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::about {

// How a credit line leaves the screen.
enum class Leave { Shrink, FlyPast, Vanish };

struct CreditText {
  std::string_view text;
  Leave leave;
};

constexpr int kCreditLineCount = 7;
constexpr std::array<CreditText, kCreditLineCount> kCreditLines = {{
    {"DESIGN", Leave::Shrink},
    {"THE SECTORIX AUTHORS", Leave::FlyPast},
    {"PROGRAMMING", Leave::Shrink},
    {"THE SECTORIX AUTHORS", Leave::FlyPast},
    {"ALL RIGHTS RESERVED", Leave::Shrink},
    {"QUENTRIX", Leave::FlyPast},
    {"SECTOR BY SECTOR", Leave::Vanish},
}};

// The credit pictures.
constexpr int kCreditWidth = 328;
constexpr int kCreditHeight = 182;
// Where a line is written at full size: centred, its top at the box's top.
constexpr Rect kCreditTextBox{0, 84, 328, 182};
// The centre the line grows from and shrinks to.
constexpr int kCreditCentreX = 164;
constexpr int kCreditCentreY = 96;
// &H00C0FFFF&
constexpr Color kCreditInk = FromBgrValue(0x00C0FFFF);

// Writes one line of text centred in a box, its top at the box's top.
using CreditWriter = std::function<void(Surface&, const Rect&, std::string_view, Color)>;

// The phases of one credit line.
enum CreditPhase { kNextLine = 0, kPause = 1, kZoomIn = 2, kHold = 3, kLeaving = 4 };

class Credits {
 public:
  explicit Credits(CreditWriter writer);

  // Back to the start: no line shown, line 1 comes next.
  void Restart();
  // One frame of the credits; Text() is the line as it shows in this frame.
  void Step();

  const Surface& Text() const { return text_; }
  int State() const { return state_; }
  int Frame() const { return frame_; }
  int Line() const { return line_; }  // 1..7; 0 before the first

 private:
  void DrawCredit();

  CreditWriter writer_;
  Surface scale_;  // the line at full size
  Surface text_;   // the line as shown in this frame
  int state_ = kNextLine;
  int frame_ = 0;
  int line_ = 0;
};

}  // namespace sx::about
