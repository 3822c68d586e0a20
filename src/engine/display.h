#pragma once
// What the engine's walks draw and read outside the shared state: the sector-map cells, the
// read-outs, the read-time chart, the panels and the track slider. The main window implements
// it over the real drawers; tests use a recording fake. Read-out positions are panel
// coordinates (x from the window's left edge, y from the top of the button bar); the engine
// calls them only in the views that show the control panel.
#include <string>

namespace sx::engine {

class Display {
 public:
  virtual ~Display() = default;

  // The track slider: first and last track of the range, 1-based (1..80).
  virtual int StartPosition() const = 0;
  virtual int EndPosition() const = 0;

  // Sector map cells: the inner square of one cell, the outline of one cell, the whole map.
  virtual void DrawAreaCell(int areaCode, int track, int head, int sector) = 0;
  virtual void DrawTestCell(int track, int head, int sector, int code) = 0;
  virtual void RedrawSectorMap() = 0;

  // A number as seven-segment digits with a fixed count of digits.
  virtual void DrawSegmentNumber(int x, int y, int value, int digits) = 0;
  // A duration or time of day in seconds, as hh:mm:ss text in the read-out text style.
  virtual void DrawHms(int x, int y, long long seconds) = 0;

  // The read-time chart.
  virtual void ClearChart() = 0;
  virtual void AddChartPoint() = 0;

  // Panel parts that depend on the state the engine changes.
  virtual void DrawStepSelector() = 0;    // "NUMBER OF SECTORS TO TEST EACH TIME"
  virtual void DrawFormatReadouts() = 0;  // the FORMAT panel's four space read-outs
  virtual void DrawEditOptions() = 0;     // the EDIT option panel with its lamps
  virtual void DrawEditReadouts() = 0;    // the EDIT panel's space read-outs
};

// Draws nothing; the slider spans the whole disk. In place until the window provides a display.
class NullDisplay final : public Display {
 public:
  int StartPosition() const override { return 1; }
  int EndPosition() const override { return 80; }
  void DrawAreaCell(int, int, int, int) override {}
  void DrawTestCell(int, int, int, int) override {}
  void RedrawSectorMap() override {}
  void DrawSegmentNumber(int, int, int, int) override {}
  void DrawHms(int, int, long long) override {}
  void ClearChart() override {}
  void AddChartPoint() override {}
  void DrawStepSelector() override {}
  void DrawFormatReadouts() override {}
  void DrawEditOptions() override {}
  void DrawEditReadouts() override {}
};

}  // namespace sx::engine
