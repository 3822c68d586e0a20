#pragma once
// The four option panels: slot lamps, marks and read-outs of SCAN, FORMAT, RECOVER and EDIT,
// each drawn from the option sets and the sector map; nothing in views 1 and 2.
#include "engine/shared_state.h"
#include "render/surface.h"
#include "render/view_state.h"

namespace sx::resources {
class Skin;
}

namespace sx::render {

// The space of the sector map the FORMAT and EDIT read-outs show.
struct SpaceCounts {
  int markedBad = 0;    // sectors with area 7: marked bad in the FAT
  int dataSectors = 0;  // sectors with area 3 or 4
  int freeBytes = 0;    // 512 × sectors with area 3
  int freePercent = 0;  // sectors with area 3 × 100 ÷ 2847, truncated, at most 100
};
SpaceCounts CountMapSpace(const engine::SharedState& state);

// Lamp picture 116 when on, 115 when off, with its top-left at client (x, y).
void DrawOptionMark(Surface& target, const resources::Skin& skin, bool on, int x, int y);
// Slot lamp k (1..4) of the right-hand buttons, lit or dark; panel origin y0.
void DrawSlotLamp(Surface& target, int y0, int k, bool lit);

void DrawScanOptions(Surface& target, const resources::Skin& skin, const WindowState& state);
void DrawFormatOptions(Surface& target, const resources::Skin& skin, const WindowState& state,
                       const SpaceCounts& space);
// The FORMAT panel's four read-outs alone (bad, data sectors, free bytes, free percentage).
void DrawFormatReadouts(Surface& target, const resources::Skin& skin, const WindowState& state,
                        const SpaceCounts& space);
// "SECTORS LEFT TO HAVE FULL DISK" counts what a save would read: with fatUnreadable (the map's
// FAT could not be read) every transfer, whatever JUMP says.
void DrawRecoverOptions(Surface& target, const resources::Skin& skin, const WindowState& state,
                        bool fatUnreadable);
// "READS LEFT TO ABANDON SECTOR": RetryCounter in four seven-segment digits.
void DrawRetryCount(Surface& target, const WindowState& state);
void DrawEditOptions(Surface& target, const resources::Skin& skin, const WindowState& state,
                     const SpaceCounts& space);
void DrawEditLamps(Surface& target, const WindowState& state);
void DrawEditCounts(Surface& target, const resources::Skin& skin, const WindowState& state,
                    const SpaceCounts& space);
// The option panel of SelectedMode with the space counted from the map; nothing for another.
// fatUnreadable as for DrawRecoverOptions.
void DrawModeOptions(Surface& target, const resources::Skin& skin, const WindowState& state,
                     bool fatUnreadable);

}  // namespace sx::render
