/*
 * Draws the option panel of the selected mode: slot lamps, option marks, numbers and the file
 * name. DrawModeOptions picks the panel's drawer, and the smaller drawers for counts and lamps can
 * also be called alone to refresh just their part. The panel drawers take their top from
 * PanelOrigin and draw nothing when it is negative; positions in the layout tables are relative to
 * that top. CountMapSpace works out the figures that the format and edit panels share, so both
 * show the same totals. Nothing here changes the state.
 */
#include "render/option_panels.h"

#include <cctype>
#include <string>

#include <algorithm>
#include <string_view>

#include "render/bitmap_text.h"
#include "render/panel_layout.h"
#include "render/panels.h"
#include "render/segment_digits.h"
#include "render/text_format.h"
#include "resources/skin.h"

namespace sx::render {
namespace {

namespace L = layout;

constexpr Color kLampLit = 0x8FFACF;
constexpr Color kLampDark = 0x000000;
// The free percentage is taken against this fixed number, not against the data sectors counted on
// the map.
constexpr int kDataSectorTotal = 2847;

// Like the two helpers below, it takes a point relative to the panel and adds only y0, as x is
// already a surface coordinate. The caller has to have ruled out a negative y0.
void Mark(Surface& t, const resources::Skin& skin, int y0, bool on, Point at) {
  DrawOptionMark(t, skin, on, at.x, y0 + at.y);
}

void Number(Surface& t, int y0, Point at, long long value, int digits) {
  DrawSegmentNumber(t, at.x, y0 + at.y, value, digits);
}

void DigitText(Surface& t, const resources::Skin& skin, int y0, Point at, const std::string& s) {
  DrawBitmapText(t, skin, at.x, y0 + at.y, s, text_style::kDigits);
}

}  // namespace

// Walks the whole sector map on each call, so callers that draw several parts pass the result on
// instead of counting again.
SpaceCounts CountMapSpace(const engine::SharedState& state) {
  const disk::Geometry& geometry = state.geometry;
  int markedBad = 0, data = 0, free = 0;
  // Sector numbers start at 1, so element 0 of the map is not counted.
  for (int n = 1; n <= geometry.Sectors(); ++n) {
    const engine::SectorAreaCode a = state.SectorArea[static_cast<std::size_t>(n)];
    if (a == engine::SectorAreaCode::kMarkedBad) ++markedBad;
    // A free sector counts both as data and as free, a used one only as data, and a bad one only
    // as bad. Boot, FAT and root sectors count nowhere. With 10 bad, 2000 used and 837 free
    // sectors, the data count is 2837.
    if (a == engine::SectorAreaCode::kFree || a == engine::SectorAreaCode::kUsed) ++data;
    if (a == engine::SectorAreaCode::kFree) ++free;
  }
  SpaceCounts c;
  c.markedBad = markedBad;
  c.dataSectors = data;
  c.freeBytes = free * geometry.sectorBytes;
  // Whole-number division drops the fraction: 837 free sectors give 83700 / 2847 = 29. The cap
  // keeps the figure at 100 when the map has more free sectors than the fixed total.
  c.freePercent = std::min(100, free * 100 / kDataSectorTotal);
  return c;
}

void DrawOptionMark(Surface& target, const resources::Skin& skin, bool on, int x, int y) {
  target.Copy(skin.Picture(on ? resources::picture::kLampLit : resources::picture::kLampDark), x,
              y);
}

// Slots are numbered from 1. There is no check of y0 here, so a caller has to skip the call when
// the view has no panel.
void DrawSlotLamp(Surface& target, int y0, int k, bool lit) {
  target.FilledBox(L::slot::kLeft, y0 + L::slot::Top(k), L::slot::kRight, y0 + L::slot::Bottom(k),
                   lit ? kLampLit : kLampDark);
}

void DrawScanOptions(Surface& target, const resources::Skin& skin, const WindowState& state) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  const auto& o = state.ScanOptions;
  // Slot 1 shows the option at kFirstSlotOption and the following slots the options after it.
  for (int k = 1; k <= 4; ++k)
    DrawSlotLamp(target, y0, k, o[static_cast<std::size_t>(L::scan::kFirstSlotOption + k - 1)]);
  // Options are numbered from 1 but the mark positions from 0, so position i belongs to option i +
  // 1.
  for (int i = 0; i < 3; ++i)
    Mark(target, skin, y0, o[static_cast<std::size_t>(i + 1)], L::scan::kPresetMark[i]);
  Mark(target, skin, y0, o[4], L::scan::kReadMark);
  Mark(target, skin, y0, o[5], L::scan::kWriteReadMark);
  Mark(target, skin, y0, o[6], L::scan::kVerifyMark);
}

// Kept apart from the marks and lamps so that the figures can be redrawn alone when the map
// changes; `space` has to be counted from the current map by the caller.
void DrawFormatReadouts(Surface& target, const resources::Skin& skin, const WindowState& state,
                        const SpaceCounts& space) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  Number(target, y0, L::format::kBadSectors, space.markedBad, L::format::kCountDigits);
  Number(target, y0, L::format::kDataSectors, space.dataSectors, L::format::kCountDigits);
  Number(target, y0, L::format::kFreeBytes, space.freeBytes, L::format::kBytesDigits);
  // The percentage is capped at 100, so it fits three digits; 29 is shown as 029.
  DigitText(target, skin, y0, L::format::kFreePercent, ZeroPad3(space.freePercent));
}

void DrawFormatOptions(Surface& target, const resources::Skin& skin, const WindowState& state,
                       const SpaceCounts& space) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  const auto& o = state.FormatOptions;
  for (int k = 1; k <= 4; ++k)
    DrawSlotLamp(target, y0, k, o[static_cast<std::size_t>(L::format::kFirstSlotOption + k - 1)]);
  Mark(target, skin, y0, o[1], L::format::kFullMark);
  Mark(target, skin, y0, o[2], L::format::kQuickMark);
  DrawFormatReadouts(target, skin, state, space);
}

// Redraws just the number, so a changed retry counter does not need the whole panel;
// DrawRecoverOptions uses it for its first drawing too.
void DrawRetryCount(Surface& target, const WindowState& state) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  Number(target, y0, L::recover::kRetryCount, state.RetryCounter, L::recover::kCountDigits);
}

void DrawRecoverOptions(Surface& target, const resources::Skin& skin, const WindowState& state,
                        bool fatUnreadable) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  const auto& o = state.RecoverOptions;
  // This panel has three slot lamps, where the other modes have four.
  for (int k = 1; k <= 3; ++k)
    DrawSlotLamp(target, y0, k, o[static_cast<std::size_t>(L::recover::kFirstSlotOption + k - 1)]);
  Mark(target, skin, y0, o[1], L::recover::kSaveMark);
  Mark(target, skin, y0, o[2], L::recover::kLoadMark);
  DrawRetryCount(target, state);
  // The name as typed is kept; the panel shows it upper-cased and cut to its field.
  std::string shown = state.SavedFileName.substr(0, L::recover::kFileNameWidth);
  // The glyph faces hold only codes 32 to 90, so lower case would come out as dashes: "disk.img"
  // would show as "----.---". The cast to unsigned char is needed because toupper is undefined for
  // negative values other than EOF, which bytes above 127 can be where char is signed.
  for (char& c : shown)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Padding to the full field width overwrites what is left of a longer name shown before.
  DrawBitmapText(target, skin, L::recover::kFileName.x, y0 + L::recover::kFileName.y,
                 PadRight(L::recover::kFileNameWidth, shown), text_style::kSmall);
  // `fatUnreadable` matters only for this figure: it goes into the choice of sectors that a save
  // jumps over, and the count of sectors still to be read depends on that choice.
  Number(target, y0, L::recover::kSectorsLeft,
         engine::CountSectorsLeftToRead(state, engine::SaveJumps(state, fatUnreadable)),
         L::recover::kCountDigits);
}

void DrawEditLamps(Surface& target, const WindowState& state) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  for (int k = 1; k <= 4; ++k)
    DrawSlotLamp(target, y0, k,
                 state.EditOptions[static_cast<std::size_t>(L::edit::kFirstSlotOption + k - 1)]);
}

void DrawEditCounts(Surface& target, const resources::Skin& skin, const WindowState& state,
                    const SpaceCounts& space) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  // Being long long, it makes the byte products below 64-bit, whatever the sector counts are.
  const long long sector = state.geometry.sectorBytes;
  // This field and the next show all data sectors, used ones included; only the available bytes
  // cover free sectors alone. With 2000 used and 837 free sectors of 512 bytes, they read 2837
  // sectors, 1452544 bytes and 428544 bytes.
  DigitText(target, skin, y0, L::edit::kFreeSectors,
            ZeroPad(space.dataSectors, L::edit::kCountWidth));
  DigitText(target, skin, y0, L::edit::kFreeSpaceBytes,
            ZeroPad(space.dataSectors * sector, L::edit::kBytesWidth));
  DigitText(target, skin, y0, L::edit::kAvailableBytes,
            ZeroPad(space.freeBytes, L::edit::kBytesWidth));
  DigitText(target, skin, y0, L::edit::kBadSpaceBytes,
            ZeroPad(space.markedBad * sector, L::edit::kBytesWidth));
  DigitText(target, skin, y0, L::edit::kBadSectors, ZeroPad(space.markedBad, L::edit::kCountWidth));
}

void DrawEditOptions(Surface& target, const resources::Skin& skin, const WindowState& state,
                     const SpaceCounts& space) {
  const int y0 = PanelOrigin(state.CurrentView);
  if (y0 < 0) return;
  DrawEditLamps(target, state);
  // Options 1 to 5 have marks, stored from position 0, while the slot lamps are drawn by
  // DrawEditLamps from their own run of options.
  for (int i = 0; i < 5; ++i)
    Mark(target, skin, y0, state.EditOptions[static_cast<std::size_t>(i + 1)],
         L::edit::kOptionMark[i]);
  DrawEditCounts(target, skin, state, space);
}

// The map is counted only for the format and edit panels, which show its figures. A mode without a
// panel draws nothing, and what was on the surface stays.
void DrawModeOptions(Surface& target, const resources::Skin& skin, const WindowState& state,
                     bool fatUnreadable) {
  switch (state.SelectedMode) {
    case engine::Mode::kScan:
      DrawScanOptions(target, skin, state);
      break;
    case engine::Mode::kFormat:
      DrawFormatOptions(target, skin, state, CountMapSpace(state));
      break;
    case engine::Mode::kRecover:
      DrawRecoverOptions(target, skin, state, fatUnreadable);
      break;
    case engine::Mode::kEdit:
      DrawEditOptions(target, skin, state, CountMapSpace(state));
      break;
    default:
      break;
  }
}

}  // namespace sx::render
