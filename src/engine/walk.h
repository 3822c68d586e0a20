#pragma once
// Pieces every walk shares: the position, drawing a transfer's cells with one code, the
// position advance with its end test, and the bad-sector search that shrinks a failing
// transfer and grows the size back once transfers succeed again.

#include "disk/bios.h"
#include "engine/shared_state.h"

namespace sx::engine {

struct Session;

struct Position {
  int track = 0;
  int head = 0;
  int sector = 1;
};

// Lets the window system run its pending events once (timers, painting, STOP).
void YieldToWindow(Session& session);

// Draws the outlines of the count sectors from pos with one cell code; in the compact views the
// side's summary cell with its highest stored state instead.
void DrawTransferCode(Session& session, const Position& pos, int count, SectorTestCode code);

// Draws the count sectors from pos with the test states recorded for them, as DrawTransferCode
// lays them out: a transfer given up before its result was recorded shows what it showed before.
void DrawRecordedTests(Session& session, const Position& pos, int count);

// Moves pos past the transfer just done (SectorsPerTransfer() sectors) and adds the chart's
// points; false when the range is finished, pos then being the range's last sector. The walk
// ends when the track equals the slider's END (read afresh) or reaches 80.
bool AdvancePosition(Session& session, Position& pos);

// True when the failed transfer is to be retried with the next smaller size.
bool ShrinkTransfer(Session& session, disk::Status error, const Position& pos, bool enabled);
// Grows the size back after the search; sector is that of the new position.
void RestoreTransferSize(Session& session, disk::Status error, int sector);

}  // namespace sx::engine
