#include "mainwindow/regions.h"

#include <span>

#include "render/views.h"

namespace sx::mainwindow {
namespace {

// One region: where the hint line names it (one or two hover rectangles) and where a press
// takes it (empty for the regions that exist only for the hint line). Panel coordinates.
struct RegionRects {
  RegionCode code;
  Rect hover;
  Rect hover2;  // second hover rectangle, empty when none
  Rect press;   // empty: hover only
};

constexpr Rect R(int x, int y, int w, int h) {
  return Rect{x, y, x + w, y + h};
}
constexpr Rect kNoRect{};

// SCAN panel, group 1.
constexpr RegionRects kScanRegions[] = {
    {{1, 1}, R(114, 40, 41, 13), kNoRect, R(117, 43, 35, 8)},
    {{1, 2}, R(114, 57, 41, 13), kNoRect, R(117, 60, 35, 8)},
    {{1, 3}, R(114, 74, 41, 13), kNoRect, R(117, 77, 35, 8)},
    {{1, 4}, R(173, 39, 14, 20), kNoRect, R(178, 51, 8, 8)},
    {{1, 5}, R(165, 62, 18, 19), kNoRect, R(175, 65, 8, 8)},
    {{1, 6}, R(186, 59, 19, 13), kNoRect, R(188, 61, 8, 8)},
    {{1, 7}, R(214, 31, 32, 15), kNoRect, R(214, 31, 32, 15)},
    {{1, 8}, R(214, 46, 32, 15), kNoRect, R(214, 46, 32, 15)},
    {{1, 9}, R(214, 61, 32, 15), kNoRect, R(214, 61, 32, 15)},
    {{1, 10}, R(214, 76, 32, 15), kNoRect, R(214, 76, 32, 15)},
};

// FORMAT panel, group 2. Items 7..10 are read-outs, named by the hint line only.
constexpr RegionRects kFormatRegions[] = {
    {{2, 1}, R(166, 40, 41, 13), kNoRect, R(169, 43, 35, 8)},
    {{2, 2}, R(166, 57, 41, 13), kNoRect, R(169, 60, 35, 8)},
    {{2, 3}, R(214, 31, 32, 15), kNoRect, R(214, 31, 32, 15)},
    {{2, 4}, R(214, 46, 32, 15), kNoRect, R(214, 46, 32, 15)},
    {{2, 5}, R(214, 61, 32, 15), kNoRect, R(214, 61, 32, 15)},
    {{2, 6}, R(214, 76, 32, 15), kNoRect, R(214, 76, 32, 15)},
    {{2, 7}, R(112, 39, 50, 15), kNoRect, kNoRect},
    {{2, 8}, R(112, 54, 50, 15), kNoRect, kNoRect},
    {{2, 9}, R(111, 75, 30, 13), kNoRect, kNoRect},
    {{2, 10}, R(146, 76, 68, 15), kNoRect, kNoRect},
};

// RECOVER panel, group 3. The file name is named over its label and its whole field; it is
// pressed on its small button.
constexpr RegionRects kRecoverRegions[] = {
    {{3, 1}, R(167, 41, 41, 13), kNoRect, R(170, 44, 35, 8)},
    {{3, 2}, R(167, 58, 41, 13), kNoRect, R(170, 61, 35, 8)},
    {{3, 3}, R(214, 31, 32, 15), kNoRect, R(214, 31, 32, 15)},
    {{3, 4}, R(214, 46, 32, 15), kNoRect, R(214, 46, 32, 15)},
    {{3, 5}, R(214, 61, 32, 15), kNoRect, R(214, 61, 32, 15)},
    {{3, 6}, R(149, 65, 11, 6), kNoRect, R(149, 65, 11, 6)},
    {{3, 7}, R(138, 65, 11, 6), kNoRect, R(138, 65, 11, 6)},
    {{3, 8}, R(109, 69, 25, 7), R(109, 76, 137, 15), R(223, 78, 19, 10)},
    {{3, 9}, R(114, 39, 46, 13), kNoRect, kNoRect},
    {{3, 10}, R(114, 52, 46, 13), kNoRect, kNoRect},
};

// EDIT panel, group 4. Items 10..14 are read-outs.
constexpr RegionRects kEditRegions[] = {
    {{4, 1}, R(112, 39, 37, 9), kNoRect, R(114, 39, 30, 8)},
    {{4, 2}, R(112, 49, 37, 9), kNoRect, R(114, 49, 30, 8)},
    {{4, 3}, R(112, 59, 37, 9), kNoRect, R(114, 59, 30, 8)},
    {{4, 4}, R(112, 69, 37, 9), kNoRect, R(114, 69, 30, 8)},
    {{4, 5}, R(112, 79, 37, 9), kNoRect, R(114, 79, 30, 8)},
    {{4, 6}, R(219, 31, 27, 15), kNoRect, R(219, 31, 27, 15)},
    {{4, 7}, R(219, 46, 27, 15), kNoRect, R(219, 46, 27, 15)},
    {{4, 8}, R(219, 61, 27, 15), kNoRect, R(219, 61, 27, 15)},
    {{4, 9}, R(219, 76, 27, 15), kNoRect, R(219, 76, 27, 15)},
    {{4, 10}, R(181, 47, 15, 5), kNoRect, kNoRect},
    {{4, 11}, R(177, 53, 27, 5), kNoRect, kNoRect},
    {{4, 12}, R(177, 59, 27, 5), kNoRect, kNoRect},
    {{4, 13}, R(177, 65, 27, 5), kNoRect, kNoRect},
    {{4, 14}, R(181, 71, 15, 5), kNoRect, kNoRect},
};

// The transfer-size selector: one rectangle, the item taken from x.
constexpr Rect kSelectorRect = R(19, 104, 89, 13);
constexpr int kSelectorItems = 4;

// Mode tabs, group 6.
constexpr RegionRects kTabRegions[] = {
    {{6, 1}, R(264, 28, 51, 17), kNoRect, R(264, 28, 51, 17)},
    {{6, 2}, R(264, 46, 51, 17), kNoRect, R(264, 46, 51, 17)},
    {{6, 3}, R(264, 64, 51, 17), kNoRect, R(264, 64, 51, 17)},
    {{6, 4}, R(264, 82, 51, 17), kNoRect, R(264, 82, 51, 17)},
};

// Window areas 7.2..7.8 (7.1, the disk surface, is tested in client rows), view buttons and
// clocks: hover only.
constexpr RegionRects kBarRegions[] = {
    {{7, 2}, R(6, 6, 99, 13), kNoRect, kNoRect},
    {{7, 3}, R(173, 7, 46, 11), kNoRect, kNoRect},
    {{7, 4}, R(233, 7, 14, 11), kNoRect, kNoRect},
    {{7, 5}, R(260, 6, 58, 19), kNoRect, kNoRect},
    {{7, 6}, R(426, 6, 138, 13), kNoRect, kNoRect},
    {{7, 7}, R(482, 31, 84, 44), kNoRect, kNoRect},
    {{7, 8}, R(482, 78, 84, 41), R(450, 105, 32, 14), kNoRect},
    {{8, 1}, R(337, 7, 11, 11), kNoRect, kNoRect},
    {{8, 2}, R(353, 7, 11, 11), kNoRect, kNoRect},
    {{8, 3}, R(371, 7, 11, 11), kNoRect, kNoRect},
    {{8, 4}, R(388, 7, 11, 11), kNoRect, kNoRect},
    {{9, 1}, R(374, 35, 54, 51), kNoRect, kNoRect},
    {{9, 2}, R(332, 34, 36, 18), kNoRect, kNoRect},
    {{9, 3}, R(332, 70, 36, 18), kNoRect, kNoRect},
    {{9, 4}, R(428, 34, 35, 18), kNoRect, kNoRect},
    {{9, 5}, R(428, 70, 35, 18), kNoRect, kNoRect},
};

// DISK SURFACE: the client columns of the window.
constexpr int kInnerWidth = 572;

// `PicCentral`: the panel input area, 21 rows below the bar top, and its place when hidden.
constexpr int kPanelInputLeft = 3;
constexpr int kPanelInputWidth = 566;
constexpr int kPanelInputHeight = 98;
constexpr int kPanelInputBelowBar = 21;
constexpr int kPanelInputHiddenTop = 10000;

// Bar button controls: lefts and sizes, tops below the bar top.
constexpr int kCloseLeft = 173, kCloseTop = 7, kCloseWidth = 47, kCloseHeight = 11;
constexpr int kViewLefts[4] = {337, 354, 371, 388};
constexpr int kViewTop = 7, kViewSize = 11;
constexpr int kDiskLeft = 233, kDiskTop = 6, kDiskWidth = 14, kDiskHeight = 13;
constexpr int kGoLeft = 262, kGoTop = 7, kGoWidth = 55, kGoHeight = 17;

std::span<const RegionRects> ModeRegions(int selectedMode) {
  switch (selectedMode) {
    case 1:
      return kScanRegions;
    case 2:
      return kFormatRegions;
    case 3:
      return kRecoverRegions;
    case 4:
      return kEditRegions;
    default:
      return {};
  }
}

bool InRect(const Rect& r, int x, int y) {
  return !r.Empty() && PointInRect(x, y, r.left, r.top, r.Width(), r.Height());
}

RegionCode FirstPress(std::span<const RegionRects> regions, int px, int py) {
  for (const RegionRects& r : regions)
    if (InRect(r.press, px, py)) return r.code;
  return {};
}

RegionCode FirstHover(std::span<const RegionRects> regions, int px, int py) {
  for (const RegionRects& r : regions)
    if (InRect(r.hover, px, py) || InRect(r.hover2, px, py)) return r.code;
  return {};
}

RegionCode SelectorAt(int px, int py) {
  if (!InRect(kSelectorRect, px, py)) return {};
  return {group::kSelector, SelectorItemAt(px)};
}

}  // namespace

bool PointInRect(int x, int y, int left, int top, int width, int height) {
  return left <= x && x < left + width && top <= y && y < top + height;
}

bool PointInControl(Point p, const Rect& control) {
  return PointInRect(p.x, p.y, control.left, control.top, control.Width(), control.Height());
}

Point ScreenToWindow(Point screen, Point clientOrigin) {
  return {screen.x - clientOrigin.x, screen.y - clientOrigin.y};
}

int PanelInputTop(int view) {
  return render::PanelShown(view) ? render::BarTop(view) + kPanelInputBelowBar
                                  : kPanelInputHiddenTop;
}

Rect PanelInputRect(int view) {
  if (!render::PanelShown(view)) return {};
  return R(kPanelInputLeft, PanelInputTop(view), kPanelInputWidth, kPanelInputHeight);
}

Point ClientToPanel(Point client, int view) {
  return {client.x, client.y - (PanelInputTop(view) - kPanelInputBelowBar)};
}

int SelectorItemAt(int px) {
  return kSelectorItems - ((px - kSelectorRect.left) * kSelectorItems) / kSelectorRect.Width();
}

RegionCode PanelRegionAt(int px, int py, int selectedMode) {
  if (RegionCode c = FirstPress(ModeRegions(selectedMode), px, py); !c.None()) return c;
  if (RegionCode c = SelectorAt(px, py); !c.None()) return c;
  return FirstPress(kTabRegions, px, py);
}

RegionCode HoverRegionAt(int px, int py, int selectedMode, int barTop) {
  if (RegionCode c = FirstHover(ModeRegions(selectedMode), px, py); !c.None()) return c;
  if (RegionCode c = SelectorAt(px, py); !c.None()) return c;
  if (RegionCode c = FirstHover(kTabRegions, px, py); !c.None()) return c;
  const int windowY = py + barTop;
  if (PointInRect(px, windowY, 0, 0, kInnerWidth, barTop)) return {group::kWindow, 1};
  return FirstHover(kBarRegions, px, py);
}

RegionCode HoverRegionAtClient(Point client, int view, int selectedMode) {
  const int barTop = render::BarTop(view);
  if (barTop < 0) return {};
  if (!render::PanelShown(view)) {
    // The panel input lies out of reach: only the area above the bar can be named.
    if (PointInRect(client.x, client.y, 0, 0, kInnerWidth, barTop)) return {group::kWindow, 1};
    return {};
  }
  return HoverRegionAt(client.x, client.y - barTop, selectedMode, barTop);
}

Rect BarButtonRect(BarButton button, int view) {
  const int barTop = render::BarTop(view);
  if (barTop < 0) return {};
  switch (button) {
    case BarButton::kClose:
      return R(kCloseLeft, barTop + kCloseTop, kCloseWidth, kCloseHeight);
    case BarButton::kView0:
    case BarButton::kView1:
    case BarButton::kView2:
    case BarButton::kView3: {
      const int index = static_cast<int>(button) - static_cast<int>(BarButton::kView0);
      return R(kViewLefts[index], barTop + kViewTop, kViewSize, kViewSize);
    }
    case BarButton::kDisk:
      return R(kDiskLeft, barTop + kDiskTop, kDiskWidth, kDiskHeight);
    case BarButton::kGo:
      return R(kGoLeft, barTop + kGoTop, kGoWidth, kGoHeight);
    case BarButton::kNone:
      break;
  }
  return {};
}

BarButton BarButtonAt(Point client, int view) {
  constexpr BarButton kButtons[] = {BarButton::kClose, BarButton::kView0, BarButton::kView1,
                                    BarButton::kView2, BarButton::kView3, BarButton::kDisk,
                                    BarButton::kGo};
  for (BarButton b : kButtons)
    if (PointInControl(client, BarButtonRect(b, view))) return b;
  return BarButton::kNone;
}

}  // namespace sx::mainwindow
