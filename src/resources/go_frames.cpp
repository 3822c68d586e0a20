// The GO button's six frames, 57 × 17: two doors that slide apart from the closed button (201,
// doors meeting in the middle, "GO" on them) to the open one (206, the caption field bare).
#include <algorithm>

#include "render/bevel.h"
#include "resources/pictures.h"
#include "resources/skin_palette.h"
#include "resources/small_font.h"

namespace sx::resources {
namespace {

constexpr int kWidth = 57, kHeight = 17;
constexpr Rect kOpening{2, 2, 55, 15};  // inside the frame: the doors' travel
constexpr int kMiddle = 28;             // where the closed doors meet
constexpr int kLastFrame = 5;
constexpr int kLeftTravel = kMiddle - kOpening.left;    // 26 pixels
constexpr int kRightTravel = kOpening.right - kMiddle;  // 27 pixels

void Door(Surface& s, int left, int right, bool leadingRight, Color edgeColour) {
  if (right <= left) return;
  s.FillRect(Rect{left, kOpening.top, right, kOpening.bottom}, palette::kGoDoor);
  // Diagonal ribs across the door.
  for (int y = kOpening.top; y < kOpening.bottom; ++y)
    for (int x = left; x < right; ++x)
      if ((x + y) % 5 == 0) s.SetPixel(x, y, palette::kGoStripe);
  // The leading edge: a dark seam while the doors are shut, bright once they part.
  const int edge = leadingRight ? right - 1 : left;
  s.FillRect(Rect{edge, kOpening.top, edge + 1, kOpening.bottom}, edgeColour);
}

}  // namespace

Surface MakeGoFrame(int frame) {
  frame = std::clamp(frame, 0, kLastFrame);
  Surface s(kWidth, kHeight, palette::kGoField);
  render::DrawBevel(s, render::Bevel::kDeepRaised, 0, 0, kWidth, kHeight);
  const int openLeft = (kLeftTravel * frame + kLastFrame / 2) / kLastFrame;
  const int openRight = (kRightTravel * frame + kLastFrame / 2) / kLastFrame;
  const Color edge = frame == 0 ? palette::kMetalShadow : palette::kGoDoorEdge;
  Door(s, kOpening.left, kMiddle - openLeft, true, edge);
  Door(s, kMiddle + openRight, kOpening.right, false, edge);
  if (frame == 0) DrawTallCaption(s, kMiddle - 5, kOpening.top + 3, "GO", palette::kLabelBright);
  return s;
}

}  // namespace sx::resources
