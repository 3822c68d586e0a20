// CentralPics(0): the button bar (rows 0..25) and the control panel (rows 26..120), drawn in
// panel coordinates, with the small buttons in their normal look and every read-out window empty.
#include <cmath>
#include <string>

#include "render/bevel.h"
#include "render/map_colors.h"
#include "render/panel_layout.h"
#include "render/segment_digits.h"
#include "resources/picture_kit.h"
#include "resources/pictures.h"
#include "resources/skin_palette.h"
#include "resources/small_font.h"
#include "resources/window_mask.h"

namespace sx::resources {
namespace {

namespace L = render::layout;

// The chart's own back colour (&H00222402&).
constexpr int kChartBack = 0x022422;
// Tall captions inside the maker and help wells.
constexpr int kBarCaptionDrop = 3;

// The colour legend of the sector map, left of the mode picture.
constexpr int kLegendX = 8;
constexpr int kLegendTop = 30;
// The colour boxes are 6 pixels high, so a pitch of 9 leaves 3 free rows between them.
constexpr int kLegendPitch = 9;
constexpr int kLegendLabelX = 17;

// Selector captions under its cells, for values 4..1 (left to right).
constexpr int kSelectorLabelY = 110;
// Indexed by the selector value itself, so entry 0 is only a filler. As value 4 stands leftmost,
// the captions read 1, 3, 9, 18 from left to right.
constexpr const char* kSelectorLabels[5] = {"", "18", "9", "3", "1"};
constexpr int kSelectorCaptionY = 97;

// Labels of the clocks and the position read-out.
constexpr int kClockLabelAboveY = 35;
constexpr int kClockLabelBelowY = 82;
constexpr int kClockFaceRadius = 19;
// Must leave room inside the face: the longer marks reach one pixel further, to 18, and the face
// ends at 19.
constexpr int kClockTickInner = 17;
constexpr int kPositionLabelX = 486;
constexpr int kPositionLabelY[3] = {39, 51, 63};
constexpr Point kAverageLabel{455, 109};  // beside the "AVERAGE READ TIME" hover area

void Bar(Surface& s) {
  s.FillRect(Rect{0, 0, L::kWindowWidth, L::kBarHeight}, palette::kBarFace);
  s.FillRect(Rect{0, 0, L::kWindowWidth, 1}, palette::kMetalLight);
  s.FillRect(Rect{0, L::kBarHeight - 1, L::kWindowWidth, L::kBarHeight}, palette::kMetalShadow);
  // The maker's name and the help label, each in its own well.
  kit::SunkenWell(s, L::bar::kMaker, palette::kGround);
  // The last argument of CentredCaptionX is the number of characters, counted by hand here (8, and
  // 13 with the blank below). It has to change together with the text, or the caption moves off
  // centre.
  DrawTallCaption(s, kit::CentredCaptionX(L::bar::kMaker.left, L::bar::kMaker.Width(), 8),
                  L::bar::kMaker.top + kBarCaptionDrop, "QUENTRIX", palette::kTallGlyph);
  kit::SunkenWell(s, L::bar::kHelp, palette::kGround);
  DrawTallCaption(s, kit::CentredCaptionX(L::bar::kHelp.left, L::bar::kHelp.Width(), 13),
                  L::bar::kHelp.top + kBarCaptionDrop, "SECTORIX HELP", palette::kTallGlyph);
  // The small buttons in their normal look.
  s.Copy(MakeCloseButton(false), L::bar::kClose.left, L::bar::kClose.top);
  s.Copy(MakeDiskButton(false), L::bar::kDisk.left, L::bar::kDisk.top);
  s.Copy(MakeGoFrame(0), L::bar::kGo.left, L::bar::kGo.top);
  // The button's place comes from the view's number, so kViewButtonLeft must follow the enum's
  // order.
  for (const render::View view : render::kAllViews)
    s.Copy(MakeViewButton(view, false),
           L::bar::kViewButtonLeft[static_cast<std::size_t>(render::ToNumber(view))],
           L::bar::kViewButtonTop);
}

// Fills the ground and then its four edges. The side columns come last and so own the corners: the
// bottom left pixel is light, the top right one is in shadow.
void PanelBody(Surface& s) {
  const int top = L::kBarHeight;
  s.FillRect(Rect{0, top, L::kWindowWidth, L::kBarAndPanelHeight}, palette::kPanelFace);
  s.FillRect(Rect{0, top, L::kWindowWidth, top + 1}, palette::kMetalLight);
  s.FillRect(Rect{0, L::kBarAndPanelHeight - 1, L::kWindowWidth, L::kBarAndPanelHeight},
             palette::kMetalShadow);
  s.FillRect(Rect{0, top, 1, L::kBarAndPanelHeight}, palette::kMetalLight);
  s.FillRect(Rect{L::kWindowWidth - 1, top, L::kWindowWidth, L::kBarAndPanelHeight},
             palette::kMetalShadow);
}

// The see-through frames and notches: painted black, the window shape cuts them away.
void CutAwayGaps(Surface& s) {
  // Runs over the bar's rows as well as the panel's. The mask counts its rows from the top of the
  // surface view, so kPanelMaskTop is added to reach the matching mask row.
  for (int y = 0; y < L::kBarAndPanelHeight; ++y)
    for (int x = 0; x < L::kWindowWidth; ++x)
      if (mask::CutAway(x, y + mask::kPanelMaskTop)) s.SetPixel(x, y, palette::kCutAway);
}

// The plates are given in mask rows, the same source that shapes the window; subtracting
// kPanelMaskTop brings them back to panel rows.
void Plates(Surface& s) {
  const Rect left = mask::kLeftPlate;
  const Rect right = mask::kRightPlate;
  kit::RaisedPlate(s,
                   Rect{left.left, left.top - mask::kPanelMaskTop, left.right,
                        left.bottom - mask::kPanelMaskTop},
                   palette::kPlateFace);
  kit::RaisedPlate(s,
                   Rect{right.left, right.top - mask::kPanelMaskTop, right.right,
                        right.bottom - mask::kPanelMaskTop},
                   palette::kPlateFace);
}

void Legend(Surface& s) {
  int y = kLegendTop;
  // The rows come from the table of map colours, so a new entry there appears here by itself, 9
  // rows lower; the space below must be able to hold it.
  for (const render::AreaLegendRow& row : render::kAreaLegend) {
    s.SetDrawColor(palette::kCellOutline);
    s.SetFillColor(row.colour);
    s.SetFillStyle(FillStyle::Solid);
    // Box includes both corners, so + 5 gives a 6 × 6 box, the size of a map cell.
    s.Box(kLegendX, y, kLegendX + 5, y + 5);
    DrawSmallCaption(s, kLegendLabelX, y + 1, row.label, palette::kLabel);
    y += kLegendPitch;
  }
}

void Selector(Surface& s) {
  kit::SunkenWell(s, L::selector::kArea, palette::kGround);
  DrawSmallCaption(s, L::selector::kBaseLeft, kSelectorCaptionY, "SECTORS", palette::kLabel);
  for (int v = 1; v <= 4; ++v) {
    const int left = L::selector::CellLeft(v);
    // FilledBox includes both corners: the right edge needs the - 1, while kBottom is already the
    // last painted row.
    s.FilledBox(left, L::selector::kTop, left + L::selector::kCellWidth - 1, L::selector::kBottom,
                palette::kLampDark);
    const std::string label = kSelectorLabels[v];
    // The caption's length is measured because it differs: "18" is centred as two characters, the
    // others as one.
    DrawSmallCaption(
        s, kit::CentredCaptionX(left, L::selector::kCellWidth, static_cast<int>(label.size())),
        kSelectorLabelY, label, palette::kLabel);
  }
}

void HintLine(Surface& s) {
  const Rect line =
      Rect::FromSize(L::hint::kLeft, L::hint::kTop, L::hint::kWidth, L::hint::kHeight);
  // The well is grown by 2 pixels on each side, so the hint's own rectangle keeps its full size
  // inside it.
  kit::SunkenWell(s, Rect{line.left - 2, line.top - 2, line.right + 2, line.bottom + 2},
                  palette::kGround);
}

void Tabs(Surface& s) {
  constexpr const char* kCaptions[4] = {"SCAN", "FORMAT", "RECOVER", "EDIT"};
  for (int i = 1; i <= 4; ++i) {
    const int t = L::tabs::Top(i);
    s.FillRect(Rect::FromSize(L::tabs::kLeft, t, L::tabs::kWidth, L::tabs::kHeight),
               palette::kButtonFace);
    render::DrawBevel(s, render::Bevel::kDeepRaised, L::tabs::kLeft, t, L::tabs::kWidth,
                      L::tabs::kHeight);
    // The drawing colour stays on the surface until changed, and Legend sets a different one, so
    // it is set here before the triangle.
    s.SetDrawColor(palette::kLampDark);
    // The corners are top left, top right and bottom left, which puts the right angle at the top
    // left.
    render::FillTriangle(s, palette::kLampDark, {L::tabs::kTriangleLeft, t + 4},
                         {L::tabs::kTriangleRight, t + 4}, {L::tabs::kTriangleLeft, t + 12});
    // Tabs are numbered from 1, the captions from 0.
    DrawTallCaption(s, L::tabs::kTriangleRight + 3, t + 5, kCaptions[i - 1], palette::kTallGlyph);
  }
}

// Builds the round face pixel by pixel from squared distances, which avoids roots, and then sets
// the hour marks on top of it.
void ClockFace(Surface& s) {
  const int cx = L::clocks::kCentreX, cy = L::clocks::kCentreY;
  const int r = kClockFaceRadius;
  for (int y = -r - 1; y <= r + 1; ++y)
    for (int x = -r - 1; x <= r + 1; ++x) {
      const int d2 = x * x + y * y;
      // With r = 19 the face takes distances up to 361 and the rim those up to 400; pixels further
      // out keep the plate's colour. The rim is dark where x + y < 0, the upper left half, and
      // light elsewhere, so the face looks sunken.
      if (d2 <= r * r)
        s.SetPixel(cx + x, cy + y, render::kSegmentUnlitColor);
      else if (d2 <= (r + 1) * (r + 1))
        s.SetPixel(cx + x, cy + y, x + y < 0 ? palette::kMetalShadow : palette::kMetalLight);
    }
  // Twelve hour marks just outside the hands' reach; 12, 3, 6 and 9 o'clock are longer.
  for (int i = 0; i < 12; ++i) {
    // One twelfth of a turn for each mark, less a quarter turn so that mark 0 points up; y grows
    // downwards, so the marks run clockwise and i = 3 lands at 3 o'clock.
    const double a = i * 0.5235987756 - 1.5707963268;
    // Quarter marks get the two pixels at radius 17 and 18, the others only the one at 17.
    // Rounding matters: 17 × sin(-60°) = -14.7 becomes -15, where a plain cast would cut it to
    // -14.
    for (int rr = kClockTickInner; rr <= kClockTickInner + (i % 3 == 0 ? 1 : 0); ++rr)
      s.SetPixel(cx + static_cast<int>(std::lround(rr * std::cos(a))),
                 cy + static_cast<int>(std::lround(rr * std::sin(a))),
                 i % 3 == 0 ? palette::kRuler : palette::kRulerMinor);
  }
}

void Clocks(Surface& s) {
  ClockFace(s);
  struct Readout {
    Point at;
    const char* label;
    int labelY;
  };
  // Each label shares its read-out's left edge but has a fixed row, above for the first two and
  // below for the others. If a read-out moves up or down, its label row must be changed too.
  const Readout readouts[4] = {{L::clocks::kFinishTime, "FINISH", kClockLabelAboveY},
                               {L::clocks::kTimeLeft, "LEFT", kClockLabelAboveY},
                               {L::clocks::kTimeElapsed, "ELAPSED", kClockLabelBelowY},
                               {L::clocks::kTotalTime, "TOTAL", kClockLabelBelowY}};
  for (const Readout& r : readouts) {
    kit::TextWindow(s, r.at.x, r.at.y, L::clocks::kReadoutWidth, L::clocks::kReadoutHeight);
    DrawSmallCaption(s, r.at.x, r.labelY, r.label, palette::kLabel);
  }
}

void Position(Surface& s) {
  kit::RaisedPlate(s, L::position::kArea, palette::kPlateFace);
  // One window holds the four numbers: track, head and sector, sector number.
  const int left = L::position::kHead.x, top = L::position::kTrack.y;
  // Four digits at a pitch of 6 take 23 columns, not 24, as the last one needs no gap after it.
  // Left and top come from the head and track digits, so these must stay the outermost ones.
  const int right = L::position::kNumber.x + 4 * render::kSegmentDigitPitch - 1;
  const int bottom = L::position::kNumber.y + render::kSegmentDigitHeight;
  kit::SunkenWell(s, Rect{left - 2, top - 2, right + 2, bottom + 2}, palette::kGround);
  // The value -1 is no digit and so draws all seven segments unlit. This gives the empty read-out
  // the same look as the dark segments of a number drawn over it later.
  auto unlit = [&s](Point at, int digits) {
    for (int i = 0; i < digits; ++i)
      render::DrawSegmentDigit(s, at.x + i * render::kSegmentDigitPitch, at.y, -1);
  };
  unlit(L::position::kTrack, 2);
  unlit(L::position::kHead, 1);
  unlit(L::position::kSector, 2);
  unlit(L::position::kNumber, 4);
  DrawSmallCaption(s, kPositionLabelX, kPositionLabelY[0], "TRACK", palette::kLabel);
  DrawSmallCaption(s, kPositionLabelX, kPositionLabelY[1], "HEAD SEC", palette::kLabel);
  DrawSmallCaption(s, kPositionLabelX, kPositionLabelY[2], "SECTOR", palette::kLabel);
}

void Chart(Surface& s) {
  const Rect c =
      Rect::FromSize(L::chart::kLeft, L::chart::kTop, L::chart::kWidth, L::chart::kHeight);
  kit::SunkenWell(s, Rect{c.left - 2, c.top - 2, c.right + 2, c.bottom + 2}, kChartBack);
  // The well reaches 2 rows below the chart, so + 4 leaves 2 free rows above the caption.
  DrawSmallCaption(s, c.left, c.bottom + 4, "READ TIME", palette::kLabel);
  DrawSmallCaption(s, kAverageLabel.x, kAverageLabel.y, "AVG", palette::kLabel);
}

}  // namespace

Surface MakeBarAndPanel() {
  Surface s(L::kWindowWidth, L::kBarAndPanelHeight, palette::kPanelFace);
  Bar(s);
  PanelBody(s);
  // Must follow the two ground fills, which would paint over the gaps. Steps after it are not cut,
  // so they have to stay clear of the gaps themselves.
  CutAwayGaps(s);
  Plates(s);
  Legend(s);
  Selector(s);
  HintLine(s);
  Tabs(s);
  Clocks(s);
  Position(s);
  Chart(s);
  return s;
}

// Copies rows 0..25 of the finished picture instead of drawing them again, so both bars match,
// black gaps included. It expects a picture as MakeBarAndPanel returns it, with the bar at the
// top.
Surface MakeBarAlone(const Surface& barAndPanel) {
  Surface s(L::kWindowWidth, L::kBarHeight, palette::kBarFace);
  s.Copy(barAndPanel, Rect{0, 0, L::kWindowWidth, L::kBarHeight}, 0, 0);
  return s;
}

}  // namespace sx::resources
