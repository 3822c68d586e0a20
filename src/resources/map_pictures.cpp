// The empty sector maps and the slider's strip: cells in the free, untested look, track rulers.
#include <string>

#include "render/views.h"
#include "resources/pictures.h"
#include "resources/skin_palette.h"
#include "resources/small_font.h"

namespace sx::resources {
namespace {

namespace cell = render::map_cell;

constexpr int kMapWidth = 572;
constexpr int kSurfaceHeight = 284;
constexpr int kStripHeight = 32;
constexpr int kTracks = cell::kDrawnGeometry.tracks;
constexpr int kLabelEvery = 10;
constexpr int kLabelTop = 1;          // track labels above the slider rows
constexpr int kMidRulerTop = 142;     // between the heads
constexpr int kBottomRulerTop = 272;  // below head 1
constexpr int kHeadLabelX = 1;
constexpr int kHeadLabelY[2] = {76, 206};

// A cell in the free, untested look: #040204 outline, #043634 inside with a light dither.
void EmptyCell(Surface& s, int x0, int y0) {
  s.SetDrawColor(palette::kCellOutline);
  s.SetFillColor(palette::kCellFree);
  s.SetFillStyle(FillStyle::Solid);
  s.Box(x0, y0, x0 + cell::kSize - 1, y0 + cell::kSize - 1);
  for (int iy = 0; iy < 4; ++iy)
    for (int ix = 0; ix < 4; ++ix)
      if ((ix + iy) % 4 == 1) s.SetPixel(x0 + 1 + ix, y0 + 1 + iy, palette::kCellFreeDither);
}

int TrackCentre(int track) {
  return cell::Left(track) + 2;
}

// Labels 0, 10 .. 70 centred over their tracks.
void TrackLabels(Surface& s, int y) {
  for (int t = 0; t < kTracks; t += kLabelEvery) {
    const std::string text = std::to_string(t);
    const int w = CaptionWidth(static_cast<int>(text.size()));
    DrawSmallCaption(s, TrackCentre(t) - w / 2, y, text, palette::kRuler);
  }
}

// A tick for every track, a longer one every ten.
void TrackTicks(Surface& s, int top, int shortLength, int longLength) {
  for (int t = 0; t < kTracks; ++t) {
    const bool major = t % kLabelEvery == 0;
    const int length = major ? longLength : shortLength;
    s.FilledBox(TrackCentre(t), top, TrackCentre(t) + 1, top + length - 1,
                major ? palette::kRuler : palette::kRulerMinor);
  }
}

}  // namespace

Surface MakeSurfaceMap() {
  Surface s(kMapWidth, kSurfaceHeight, palette::kMapBack);
  TrackLabels(s, kLabelTop);
  TrackTicks(s, kMidRulerTop + 1, 2, 3);
  TrackTicks(s, kBottomRulerTop + 1, 2, 3);
  TrackLabels(s, kBottomRulerTop + 5);
  DrawSmallCaption(s, kHeadLabelX, kHeadLabelY[0], "0", palette::kRuler);
  DrawSmallCaption(s, kHeadLabelX, kHeadLabelY[1], "1", palette::kRuler);
  for (int h = 0; h < 2; ++h)
    for (int sector = 1; sector <= cell::kDrawnGeometry.sectorsPerSide; ++sector)
      for (int t = 0; t < kTracks; ++t)
        EmptyCell(s, cell::Left(t), cell::Top(h, sector));
  return s;
}

Surface MakeStripMap() {
  Surface s(kMapWidth, kStripHeight, palette::kMapBack);
  TrackLabels(s, kLabelTop);
  for (int h = 0; h < 2; ++h)
    for (int t = 0; t < kTracks; ++t)
      EmptyCell(s, cell::Left(t), cell::Top(0, h + 1));
  return s;
}

Surface MakeSliderStrip() {
  // A notch under each track's column of cells (the strip lies at client x 4): the notch of
  // position p (track p - 1) is at strip x 7p - 2, client 7p + 2, the middle of the cells.
  constexpr int kWidth = 565, kHeight = 9, kGrooveRow = 3, kSliderLeft = 4;
  Surface s(kWidth, kHeight, palette::kMapBack);
  const int first = TrackCentre(0) - kSliderLeft, last = TrackCentre(kTracks - 1) - kSliderLeft;
  s.FillRect(Rect{first, kGrooveRow, last + 2, kGrooveRow + 1}, palette::kRulerMinor);
  for (int p = 1; p <= kTracks; ++p) {
    const bool major = (p - 1) % kLabelEvery == 0;
    const int x = TrackCentre(p - 1) - kSliderLeft;
    s.FillRect(Rect{x, major ? 1 : 5, x + 2, kHeight},
               major ? palette::kRuler : palette::kRulerMinor);
  }
  return s;
}

}  // namespace sx::resources
