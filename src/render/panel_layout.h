#pragma once
// Places of everything drawn on the button bar and the control panel, in panel coordinates:
// x is the client x, y counts from the bar top (284 in SURFACE and FULL VIEW, 32 in CENTRAL and
// SMALL VIEW). Grouped per panel; the skin pictures are drawn to the same places.
#include "render/geometry.h"

namespace sx::render::layout {

// The rectangle (x, y, w, h) as a half-open Rect, usable in constants.
constexpr Rect Area(int x, int y, int w, int h) {
  return Rect{x, y, x + w, y + h};
}

// The button bar (26 rows) and the control panel under it (95 rows).
constexpr int kWindowWidth = 572;
constexpr int kBarHeight = 26;
constexpr int kPanelHeight = 95;
constexpr int kBarAndPanelHeight = kBarHeight + kPanelHeight;  // 121

// Button bar: the small buttons' pictures and the two text images.
namespace bar {
constexpr Rect kMaker = Area(8, 6, 97, 13);               // "QUENTRIX", opens About
constexpr Rect kClose = Area(173, 7, 47, 11);             // pictures 101, 102
constexpr Rect kDisk = Area(233, 6, 14, 13);              // pictures 112, 113
constexpr Rect kGo = Area(262, 7, 57, 17);                // pictures 201..206
constexpr int kViewButtonLeft[4] = {337, 354, 371, 388};  // pictures 103..110
constexpr int kViewButtonTop = 7;
constexpr int kViewButtonSize = 11;
constexpr Rect kHelp = Area(428, 6, 137, 13);  // opens the help page
// GO caption: blanks over x 273..307, the words centred on x 290.
constexpr int kGoCaptionY = 12;
constexpr int kGoCaptionBlankX = 273;
constexpr int kGoCaptionStopX = 280;
constexpr int kGoCaptionScanX = 280, kGoCaptionFormatX = 275, kGoCaptionRecoverX = 273,
              kGoCaptionEditX = 280;
// Where a press takes GO: two columns narrower than its picture.
constexpr Rect kGoPress = Area(262, 7, 55, 17);
// Where the hint line names the bar's parts (window areas 2..6 and the view buttons).
constexpr Rect kMakerHover = Area(6, 6, 99, 13);
constexpr Rect kCloseHover = Area(173, 7, 46, 11);
constexpr Rect kDiskHover = Area(233, 7, 14, 11);
constexpr Rect kGoHover = Area(260, 6, 58, 19);
constexpr Rect kHelpHover = Area(426, 6, 138, 13);
constexpr Rect kViewButtonHover[4] = {Area(337, 7, 11, 11), Area(353, 7, 11, 11),
                                      Area(371, 7, 11, 11), Area(388, 7, 11, 11)};
}  // namespace bar

// The mode picture (145 × 68) and its place.
namespace mode_picture {
constexpr int kLeft = 105;
constexpr int kTop = 27;
constexpr int kWidth = 145;
constexpr int kHeight = 68;
}  // namespace mode_picture

// Slot lamps of the right-hand buttons: slot k spans (239, 20 + 15k) to (241, 25 + 15k).
namespace slot {
constexpr int kLeft = 239;
constexpr int kRight = 241;
constexpr int kTopBase = 20;
constexpr int kBottomBase = 25;
constexpr int kPitch = 15;
constexpr int Top(int k) {
  return kTopBase + kPitch * k;
}
constexpr int Bottom(int k) {
  return kBottomBase + kPitch * k;
}
}  // namespace slot

// Right-hand buttons of the SCAN, FORMAT and RECOVER pictures: (214, 31 + 15j, 32, 15).
namespace right_button {
constexpr int kLeft = 214;
constexpr int kTop = 31;
constexpr int kWidth = 32;
constexpr int kHeight = 15;
constexpr int kPitch = 15;
constexpr Rect Nth(int j) {
  return Area(kLeft, kTop + kPitch * j, kWidth, kHeight);
}
}  // namespace right_button

// The 6 × 6 lamp pictures 115 (dark) and 116 (lit).
constexpr int kMarkSize = 6;

namespace scan {
constexpr Point kPresetMark[3] = {{143, 44}, {143, 61}, {143, 78}};  // ScanOptions 1..3
constexpr Point kReadMark = {178, 51};                               // ScanOptions 4
constexpr Point kWriteReadMark = {175, 65};                          // ScanOptions 5
constexpr Point kVerifyMark = {188, 61};                             // ScanOptions 6
constexpr int kFirstSlotOption = 7;                                  // slots 1..4: 7..10
constexpr Rect kPresetButton[3] = {Area(117, 43, 35, 8), Area(117, 60, 35, 8),
                                   Area(117, 77, 35, 8)};
constexpr Rect kReadArea = Area(173, 39, 14, 20);
constexpr Rect kWriteReadArea = Area(165, 62, 18, 19);
constexpr Rect kVerifyArea = Area(186, 59, 19, 13);
// Hover rectangles of the presets; press rectangles of the three method lamps.
constexpr Rect kPresetHover[3] = {Area(114, 40, 41, 13), Area(114, 57, 41, 13),
                                  Area(114, 74, 41, 13)};
constexpr Rect kReadPress = Area(178, 51, 8, 8);
constexpr Rect kWriteReadPress = Area(175, 65, 8, 8);
constexpr Rect kVerifyPress = Area(188, 61, 8, 8);
}  // namespace scan

namespace format {
constexpr Point kFullMark = {195, 44};     // FormatOptions 1
constexpr Point kQuickMark = {195, 61};    // FormatOptions 2
constexpr int kFirstSlotOption = 3;        // slots 1..4: 3..6
constexpr Point kBadSectors = {135, 42};   // 4 seven-segment digits
constexpr Point kDataSectors = {135, 57};  // 4 seven-segment digits
constexpr Point kFreeBytes = {169, 79};    // 7 seven-segment digits
constexpr Point kFreePercent = {127, 79};  // 3 digits, text style 3
constexpr int kCountDigits = 4;
constexpr int kBytesDigits = 7;
constexpr Rect kFullButton = Area(169, 43, 35, 8);
constexpr Rect kQuickButton = Area(169, 60, 35, 8);
constexpr Rect kFullHover = Area(166, 40, 41, 13);
constexpr Rect kQuickHover = Area(166, 57, 41, 13);
// Where the hint line names the four read-outs.
constexpr Rect kBadSectorsHover = Area(112, 39, 50, 15);
constexpr Rect kDataSectorsHover = Area(112, 54, 50, 15);
constexpr Rect kFreePercentHover = Area(111, 75, 30, 13);
constexpr Rect kFreeBytesHover = Area(146, 76, 68, 15);
}  // namespace format

namespace recover {
constexpr Point kSaveMark = {196, 45};     // RecoverOptions 1
constexpr Point kLoadMark = {196, 62};     // RecoverOptions 2
constexpr int kFirstSlotOption = 3;        // slots 1..3: 3..5
constexpr Point kRetryCount = {135, 54};   // 4 seven-segment digits, RetryCounter
constexpr Point kFileName = {115, 80};     // text style 2, 20 characters
constexpr Point kSectorsLeft = {135, 41};  // 4 seven-segment digits
constexpr int kFileNameWidth = 20;
constexpr int kCountDigits = 4;
constexpr Rect kIncreaseButton = Area(149, 65, 11, 6);
constexpr Rect kDecreaseButton = Area(138, 65, 11, 6);
constexpr Rect kFileNameButton = Area(223, 78, 19, 10);
constexpr Rect kSaveButton = Area(170, 44, 35, 8);
constexpr Rect kLoadButton = Area(170, 61, 35, 8);
constexpr Rect kSaveHover = Area(167, 41, 41, 13);
constexpr Rect kLoadHover = Area(167, 58, 41, 13);
// The file name is named over its label and its whole field.
constexpr Rect kFileNameLabelHover = Area(109, 69, 25, 7);
constexpr Rect kFileNameFieldHover = Area(109, 76, 137, 15);
constexpr Rect kSectorsLeftHover = Area(114, 39, 46, 13);
constexpr Rect kReadsLeftHover = Area(114, 52, 46, 13);
}  // namespace recover

namespace edit {
constexpr int kFirstSlotOption = 6;  // slots 1..4: EditOptions 6..9
constexpr Point kOptionMark[5] = {{115, 40}, {115, 50}, {115, 60}, {115, 70}, {115, 80}};
constexpr Point kFreeSectors = {181, 47};     // ZeroPad 4, style 3
constexpr Point kFreeSpaceBytes = {177, 53};  // ZeroPad 7, style 3
constexpr Point kAvailableBytes = {177, 59};  // ZeroPad 7, style 3
constexpr Point kBadSpaceBytes = {177, 65};   // ZeroPad 7, style 3
constexpr Point kBadSectors = {181, 71};      // ZeroPad 4, style 3
constexpr int kCountWidth = 4;
constexpr int kBytesWidth = 7;
constexpr Rect kOptionButton[5] = {Area(114, 39, 30, 8), Area(114, 49, 30, 8), Area(114, 59, 30, 8),
                                   Area(114, 69, 30, 8), Area(114, 79, 30, 8)};
// Action buttons (219, 31 + 15j, 27, 15).
constexpr int kActionLeft = 219;
constexpr int kActionWidth = 27;
constexpr Rect Action(int j) {
  return Area(kActionLeft, right_button::kTop + right_button::kPitch * j, kActionWidth,
              right_button::kHeight);
}
constexpr Rect kOptionHover[5] = {Area(112, 39, 37, 9), Area(112, 49, 37, 9), Area(112, 59, 37, 9),
                                  Area(112, 69, 37, 9), Area(112, 79, 37, 9)};
// Where the hint line names the five read-outs.
constexpr Rect kFreeSectorsHover = Area(181, 47, 15, 5);
constexpr Rect kFreeSpaceBytesHover = Area(177, 53, 27, 5);
constexpr Rect kAvailableBytesHover = Area(177, 59, 27, 5);
constexpr Rect kBadSpaceBytesHover = Area(177, 65, 27, 5);
constexpr Rect kBadSectorsHover = Area(181, 71, 15, 5);
}  // namespace edit

// Mode tabs: tab i (1..4) at (264, 10 + 18i, 51, 17), its triangle in the top-left corner.
namespace tabs {
constexpr int kLeft = 264;
constexpr int kTopBase = 10;
constexpr int kPitch = 18;
constexpr int kWidth = 51;
constexpr int kHeight = 17;
constexpr int Top(int i) {
  return kTopBase + kPitch * i;
}
constexpr Rect Tab(int i) {
  return Area(kLeft, Top(i), kWidth, kHeight);
}
constexpr int kTriangleLeft = 268, kTriangleRight = 276;
constexpr int kTriangleTopOffset = 4, kTriangleBottomOffset = 12;
}  // namespace tabs

// Transfer-size selector: value i (1..4) spans x 19 + 25(4 − i) .. 32 + 25(4 − i), rows 106..108.
namespace selector {
constexpr int kBaseLeft = 19;
constexpr int kPitch = 25;
constexpr int kCellWidth = 14;
constexpr int kTop = 106;
constexpr int kBottom = 108;
constexpr int CellLeft(int value) {
  return kBaseLeft + kPitch * (4 - value);
}
constexpr Rect kArea = Area(19, 104, 89, 13);
}  // namespace selector

// The hint line: 40 characters of text style 1.
namespace hint {
constexpr int kLeft = 187;
constexpr int kTop = 106;
constexpr int kCharacters = 40;
constexpr int kWidth = 200;
constexpr int kHeight = 8;
}  // namespace hint

// The clock face of CURRENT TIME and the four time read-outs (text style 3, 28 pixels).
namespace clocks {
constexpr int kCentreX = 398;
constexpr int kCentreY = 60;
constexpr int kRadius = 15;
constexpr Point kFinishTime = {337, 43};
constexpr Point kTimeLeft = {431, 43};
constexpr Point kTimeElapsed = {337, 74};
constexpr Point kTotalTime = {431, 74};
constexpr int kReadoutWidth = 28;
constexpr int kReadoutHeight = 5;
// Where the hint line names the clock face and the four read-outs.
constexpr Rect kFaceHover = Area(374, 35, 54, 51);
constexpr Rect kFinishTimeHover = Area(332, 34, 36, 18);
constexpr Rect kTimeElapsedHover = Area(332, 70, 36, 18);
constexpr Rect kTimeLeftHover = Area(428, 34, 35, 18);
constexpr Rect kTotalTimeHover = Area(428, 70, 35, 18);
}  // namespace clocks

// "CURRENT DISK TEST POSITION": track, head, sector and sector number, seven-segment digits.
namespace position {
constexpr Point kTrack = {550, 37};
constexpr Point kHead = {538, 49};
constexpr Point kSector = {550, 49};
constexpr Point kNumber = {538, 61};
constexpr Rect kArea = Area(482, 31, 84, 44);
}  // namespace position

// The read-time chart's image, 80 × 25, copied to (484, 80).
namespace chart {
constexpr int kLeft = 484;
constexpr int kTop = 80;
constexpr int kWidth = 80;
constexpr int kHeight = 25;
// Where the hint line names the chart: its frame and the label beside it.
constexpr Rect kHover = Area(482, 78, 84, 41);
constexpr Rect kLabelHover = Area(450, 105, 32, 14);
}  // namespace chart

}  // namespace sx::render::layout
