#pragma once
// Skin: every picture of the program's skin, drawn by code once at start-up and kept for the
// program's life (Program owns one). Numbered program pictures: 101..116 (bar buttons, lamps,
// selector bar, bar alone) and 201..206 (GO button frames, closed to open); the `CentralPics`
// skin pictures 0..7; the glyph strips; the track slider's strip; the pointers and the icon.
// (The About box draws its own pictures: src/about/about_pictures.)
#include <array>

#include "render/surface.h"
#include "render/views.h"

namespace sx::resources {

// Numbered program pictures.
namespace picture {
constexpr int kCloseNormal = 101, kCloseLit = 102;
constexpr int kSelectorBar = 111;
constexpr int kDiskNormal = 112, kDiskLit = 113;
constexpr int kBarAlone = 114;
constexpr int kLampDark = 115, kLampLit = 116;
constexpr int kGoClosed = 201, kGoOpen = 206;
constexpr int kFirst = 101, kLast = 116;

// The pictures of each view's button, normal and lit (103..110).
struct ViewButtonPictures {
  render::View view;
  int normal;
  int lit;
};
inline constexpr std::array<ViewButtonPictures, 4> kViewButtons = {{
    {render::View::kCentral, 103, 104},
    {render::View::kSurface, 105, 106},
    {render::View::kSmall, 107, 108},
    {render::View::kFull, 109, 110},
}};
// The picture of the button of `view`; 0 (no picture) for a value that names no view.
constexpr int ViewButton(render::View view, bool lit) {
  for (const ViewButtonPictures& p : kViewButtons)
    if (p.view == view) return lit ? p.lit : p.normal;
  return 0;
}
}  // namespace picture

// `CentralPics` indices.
namespace central {
constexpr int kBarAndPanel = 0;  // 572 × 121
constexpr int kMask = 1;         // 572 × 405, white where the window is cut away
constexpr int kSurface = 2;      // 572 × 284, the empty per-sector map
constexpr int kStrip = 3;        // 572 × 32, the empty per-side map
constexpr int kScanPanel = 4;    // 145 × 68 each
constexpr int kFormatPanel = 5;
constexpr int kRecoverPanel = 6;
constexpr int kEditPanel = 7;
}  // namespace central

class Skin {
 public:
  Skin();
  Skin(const Skin&) = delete;
  Skin& operator=(const Skin&) = delete;

  // Program picture 101..116 or 201..206; an empty surface for any other number.
  const Surface& Picture(int number) const;
  // `CentralPics(index)`, 0..7; an empty surface for any other index.
  const Surface& CentralPics(int index) const;
  // `Letters(0)` (tall, 295 × 8) and `Letters(1)` (small, 296 × 5).
  const Surface& Letters(int index) const;
  // `Numbers`, 40 × 5.
  const Surface& Numbers() const { return numbers_; }
  // The track slider's strip under its cursors, 565 × 9: a notch per track, longer every 10.
  const Surface& SliderStrip() const { return sliderStrip_; }
  // The window icon, 32 × 32.
  const Surface& Icon() const { return icon_; }
  // Pointers: the hand over the help and About links, the two-way arrow over the slider's
  // cursors, with their hot spots.
  const Surface& LinkPointer() const { return linkPointer_; }
  const Surface& TrackPointer() const { return trackPointer_; }
  static constexpr Point kLinkPointerHotspot{5, 1};
  static constexpr Point kTrackPointerHotspot{8, 4};

 private:
  std::array<Surface, picture::kLast - picture::kFirst + 1> programPictures_;
  std::array<Surface, 6> goFrames_;
  std::array<Surface, 8> centralPics_;
  std::array<Surface, 2> letters_;
  Surface numbers_;
  Surface sliderStrip_;
  Surface icon_;
  Surface linkPointer_;
  Surface trackPointer_;
  Surface empty_;
};

}  // namespace sx::resources
