// CentralPics(4..7): the panel pictures of SCAN, FORMAT, RECOVER and EDIT, 145 × 68 each,
// drawn at the places the option drawers put their lamps, marks and read-outs.
#include "render/bevel.h"
#include "render/panel_layout.h"
#include "render/segment_digits.h"
#include "resources/picture_kit.h"
#include "resources/pictures.h"
#include "resources/skin_palette.h"
#include "resources/small_font.h"

namespace sx::resources {
namespace {

namespace L = render::layout;
namespace MP = render::layout::mode_picture;

constexpr int kLabelInset = 3;  // caption x inside a right-hand button
constexpr int kLabelDrop = 5;   // caption y inside a right-hand button
// Matches the 4-pixel cells of the Numbers strip, not the 5-pixel advance of the small letters.
constexpr int kDigitCellWidth = 4;

// The layout gives places in panel coordinates, while a mode picture starts at (0, 0), so the
// picture's own corner is taken off. Convert a place just once: LampHole, Caption and the button
// helpers do it themselves and expect unconverted places.
Point Local(Point p) {
  return {p.x - MP::kLeft, p.y - MP::kTop};
}
Rect Local(const Rect& r) {
  return Rect{r.left - MP::kLeft, r.top - MP::kTop, r.right - MP::kLeft, r.bottom - MP::kTop};
}

Surface Plate() {
  Surface s(MP::kWidth, MP::kHeight, palette::kPlateFace);
  kit::RaisedPlate(s, Rect{0, 0, MP::kWidth, MP::kHeight}, palette::kPlateFace);
  return s;
}

// A lamp hole: the dark lamp sits in it until the drawer puts the real lamp there.
void LampHole(Surface& s, Point panelAt) {
  const Point p = Local(panelAt);
  kit::Lamp(s, p.x, p.y, false);
}

// A right-hand button with its caption and its dark slot lamp.
void SlotButton(Surface& s, const Rect& panelRect, int slotK, const char* caption) {
  const Rect r = Local(panelRect);
  kit::CaptionedButton(s, r, caption, r.left + kLabelInset, r.top + kLabelDrop);
  // The lamp's x is the same for each button and its y comes from slotK alone, so it does not
  // follow panelRect. Callers count slots from 1: button j takes slot j + 1.
  kit::DarkSlot(s, L::slot::kLeft - MP::kLeft, L::slot::Top(slotK) - MP::kTop);
}

// A small option button (a caption and a lamp hole inside).
void OptionButton(Surface& s, const Rect& panelRect, Point mark, const char* caption, int labelX) {
  const Rect r = Local(panelRect);
  // labelX arrives in panel coordinates and is shifted here, while r is already local. The button
  // goes first because its face fills the whole rectangle and would cover a lamp hole drawn
  // earlier.
  kit::CaptionedButton(s, r, caption, labelX - MP::kLeft, r.top + 2);
  LampHole(s, mark);
}

// Paints glyph pixels only, so what lies under the text shows between them; a fill or window on
// the same spot must come first.
void Caption(Surface& s, Point panelAt, const char* text) {
  const Point p = Local(panelAt);
  DrawSmallCaption(s, p.x, p.y, text, palette::kLabel);
}

// panelAt is the corner of the first digit, not of the window: the sunken rim lies 2 pixels
// outside it.
void SegmentWindow(Surface& s, Point panelAt, int digits) {
  const Point p = Local(panelAt);
  kit::DigitWindow(s, p.x, p.y, digits);
}

void DigitTextWindow(Surface& s, Point panelAt, int characters) {
  const Point p = Local(panelAt);
  kit::TextWindow(s, p.x, p.y, characters * kDigitCellWidth, 5);
}

// A retry arrow button: a small triangle pointing up (increase) or down (decrease).
void ArrowButton(Surface& s, const Rect& panelRect, bool up) {
  const Rect r = Local(panelRect);
  s.FillRect(r, palette::kButtonFace);
  render::DrawBevel(s, render::Bevel::kThinRaised, r.left, r.top, r.Width(), r.Height());
  const int cx = r.left + r.Width() / 2;
  const int y0 = r.top + 1;
  // Row i is 2i + 1 pixels wide (1, 3, 5), centred on cx. Pointing up, the rows run downward from
  // y0 + 1; pointing down, they run upward from y0 + 3, so both arrows fill the same three rows.
  for (int i = 0; i < 3; ++i) {
    const int row = up ? y0 + 1 + i : y0 + 3 - i;
    s.FillRect(Rect{cx - i, row, cx + i + 1, row + 1}, palette::kLabelBright);
  }
}

}  // namespace

Surface MakeScanPicture() {
  namespace S = L::scan;
  Surface s = Plate();
  Caption(s, {S::kPresetButton[0].left + 2, S::kPresetButton[0].top - 8}, "PRESET");
  constexpr const char* kPresets[3] = {"FIX", "TEST", "USER"};
  // One index picks the button, its mark and its caption, so the order of kPresets has to follow
  // the layout arrays.
  for (int i = 0; i < 3; ++i)
    OptionButton(s, S::kPresetButton[i], S::kPresetMark[i], kPresets[i],
                 S::kPresetButton[i].left + 3);
  // The three methods: read above, write-and-read below, verify to the right.
  LampHole(s, S::kReadMark);
  LampHole(s, S::kWriteReadMark);
  LampHole(s, S::kVerifyMark);
  Caption(s, {S::kReadArea.left + 2, S::kReadArea.top + 2}, "RD");
  Caption(s, {S::kWriteReadArea.left + 3, S::kWriteReadArea.top + 11}, "WR");
  Caption(s, {S::kVerifyArea.left + 9, S::kVerifyArea.top + 3}, "VF");
  constexpr const char* kSlots[4] = {"MARK", "JUMP", "FIND", "COPY"};
  for (int j = 0; j < 4; ++j)
    SlotButton(s, L::right_button::Nth(j), j + 1, kSlots[j]);
  return s;
}

Surface MakeFormatPicture() {
  namespace F = L::format;
  Surface s = Plate();
  SegmentWindow(s, F::kBadSectors, F::kCountDigits);
  SegmentWindow(s, F::kDataSectors, F::kCountDigits);
  SegmentWindow(s, F::kFreeBytes, F::kBytesDigits);
  DigitTextWindow(s, F::kFreePercent, 3);
  // DATA is 19 pixels wide (4 × 5 - 1) and starts 22 left of its digits, so it ends one column
  // short of the window's 2-pixel rim.
  Caption(s, {F::kBadSectors.x - 22, F::kBadSectors.y + 2}, "BAD");
  Caption(s, {F::kDataSectors.x - 22, F::kDataSectors.y + 2}, "DATA");
  Caption(s, {F::kFreePercent.x - 14, F::kFreePercent.y}, "%");
  Caption(s, {F::kFreeBytes.x + 2, F::kFreeBytes.y - 8}, "BYTES");
  OptionButton(s, F::kFullButton, F::kFullMark, "FULL", F::kFullButton.left + 2);
  OptionButton(s, F::kQuickButton, F::kQuickMark, "QUICK", F::kQuickButton.left + 1);
  constexpr const char* kSlots[4] = {"MARK", "JUMP", "READ", "VRFY"};
  for (int j = 0; j < 4; ++j)
    SlotButton(s, L::right_button::Nth(j), j + 1, kSlots[j]);
  return s;
}

Surface MakeRecoverPicture() {
  namespace R = L::recover;
  Surface s = Plate();
  SegmentWindow(s, R::kSectorsLeft, R::kCountDigits);
  SegmentWindow(s, R::kRetryCount, R::kCountDigits);
  Caption(s, {R::kSectorsLeft.x - 26, R::kSectorsLeft.y + 2}, "LEFT");
  Caption(s, {R::kRetryCount.x - 26, R::kRetryCount.y + 2}, "RTRY");
  ArrowButton(s, R::kDecreaseButton, false);
  ArrowButton(s, R::kIncreaseButton, true);
  // The file name: 20 small-letter cells.
  const Point name = Local(R::kFileName);
  // The name uses the 5-pixel small-letter advance instead of kDigitCellWidth: 20 cells give 100
  // pixels before the rim is added.
  kit::TextWindow(s, name.x, name.y, R::kFileNameWidth * kSmallAdvance, 5);
  Caption(s, {R::kFileName.x, R::kFileName.y - 8}, "FILE");
  const Rect fileButton = Local(R::kFileNameButton);
  kit::CaptionedButton(s, fileButton, "SET", fileButton.left + 3, fileButton.top + 3);
  OptionButton(s, R::kSaveButton, R::kSaveMark, "SAVE", R::kSaveButton.left + 3);
  OptionButton(s, R::kLoadButton, R::kLoadMark, "LOAD", R::kLoadButton.left + 3);
  constexpr const char* kSlots[3] = {"MARK", "JUMP", "FIND"};
  for (int j = 0; j < 3; ++j)
    SlotButton(s, L::right_button::Nth(j), j + 1, kSlots[j]);
  return s;
}

Surface MakeEditPicture() {
  namespace E = L::edit;
  Surface s = Plate();
  constexpr const char* kOptions[5] = {"MARK", "COPY", "READ", "WRIT", "VRFY"};
  // The caption is placed from the mark, not the button: the lamp is 6 pixels wide, so an offset
  // of 8 leaves 2 clear.
  for (int i = 0; i < 5; ++i)
    OptionButton(s, E::kOptionButton[i], E::kOptionMark[i], kOptions[i], E::kOptionMark[i].x + 8);
  // One well holds the five counters.
  const Point first = Local(E::kFreeSpaceBytes);
  const Point last = Local(E::kBadSectors);
  // The height runs from the free-sectors row to the bad-sectors row, and the 5 adds the glyph
  // rows of that last line: rows starting at 10 and 42 would give 37.
  kit::TextWindow(s, first.x, Local(E::kFreeSectors).y, E::kBytesWidth * kDigitCellWidth,
                  last.y + 5 - Local(E::kFreeSectors).y);
  struct Counter {
    Point at;
    const char* label;
  };
  const Counter counters[5] = {{E::kFreeSectors, "FREE"},
                               {E::kFreeSpaceBytes, "BYTES"},
                               {E::kAvailableBytes, "AVAIL"},
                               {E::kBadSpaceBytes, "BAD B"},
                               {E::kBadSectors, "BAD"}};
  // Only the y of each counter is used, so the labels share one left edge. A five-character label
  // is 24 pixels wide and, starting 31 left of the read-out, ends 5 columns before the rim.
  for (const Counter& c : counters)
    Caption(s, {E::kFreeSpaceBytes.x - 31, c.at.y}, c.label);
  constexpr const char* kActions[4] = {"FMT", "OVR", "BAD", "OK"};
  for (int j = 0; j < 4; ++j)
    SlotButton(s, E::Action(j), j + 1, kActions[j]);
  return s;
}

}  // namespace sx::resources
