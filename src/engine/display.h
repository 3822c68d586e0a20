#pragma once
// What the engine shows while it works, each call named for what it shows: the sector-map
// cells, the position and the clocks, RECOVER's two counts, the read-time chart and the panel
// parts that follow the state it changes. No call carries a pixel position: the main window
// decides where everything goes and shows the read-outs only in the views with the control
// panel; a terminal front end shows what it likes. Every call does nothing by default, so an
// implementation overrides only what it shows (tests use a recording fake).

#include "disk/geometry.h"
#include "disk/sector_map.h"

namespace sx::engine {

// The four clocks in whole seconds.
struct Clocks {
  long long finishTime = 0;  // time of day, seconds since midnight (may pass 24 hours)
  long long timeLeft = 0;
  long long timeElapsed = 0;
  long long totalTime = 0;
};

// The pass a rescue in passes is in: 0 the read pass, else retry pass `pass` of `retries`, with
// the sectors still unreadable that a retry pass would read.
struct PassShown {
  int pass = 0;
  int retries = 0;
  int leftToRetry = 0;
  int sectorsInPass = 0;  // the sectors the pass sets out to read
};

class Display {
 public:
  virtual ~Display() = default;

  // The range of tracks to work on (the window's track slider): first and last, 1-based.
  virtual int StartPosition() const { return 1; }
  virtual int EndPosition() const { return 80; }

  // Sector map cells: the inner square of one cell (its area code), the outline of one cell
  // (a test state or a drawn-only cell code), the whole map afresh.
  virtual void DrawAreaCell(disk::SectorAreaCode /*areaCode*/, disk::DiskPosition /*at*/) {}
  virtual void DrawTestCell(disk::DiskPosition /*at*/, disk::SectorTestCode /*code*/) {}
  virtual void RedrawSectorMap() {}

  // "CURRENT DISK TEST POSITION": the transfer about to be done (its sector number with it).
  virtual void ShowPosition(disk::DiskPosition /*at*/) {}
  // FINISH TIME, TIME LEFT, TIME ELAPSED and TOTAL TIME.
  virtual void ShowClocks(const Clocks& /*clocks*/) {}
  // RECOVER: "SECTORS LEFT TO HAVE FULL DISK" and "READS LEFT TO ABANDON SECTOR".
  virtual void ShowSectorsLeft(int /*count*/) {}
  virtual void ShowReadsLeft(int /*count*/) {}
  // A rescue in passes: the pass under way and the sectors left to retry.
  virtual void ShowPass(const PassShown& /*pass*/) {}

  // The read-time chart.
  virtual void ClearChart() {}
  virtual void AddChartPoint() {}

  // Panel parts that depend on the state the engine changes.
  virtual void DrawStepSelector() {}    // "NUMBER OF SECTORS TO TEST EACH TIME"
  virtual void DrawFormatReadouts() {}  // the FORMAT panel's four space read-outs
  virtual void DrawEditOptions() {}     // the EDIT option panel with its lamps
  virtual void DrawEditReadouts() {}    // the EDIT panel's space read-outs
};

// Shows nothing; the range is the whole disk. In place until a front end provides a display.
class NullDisplay final : public Display {};

}  // namespace sx::engine
