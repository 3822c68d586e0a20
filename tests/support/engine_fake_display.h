#pragma once
// A Display that records what the engine draws, with a slider the test sets.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/display.h"

namespace sx::testing {

class EngineFakeDisplay final : public engine::Display {
 public:
  struct Cell {
    int track, head, sector, code;
  };

  int start = 1;
  int end = 80;
  // The slider's END as the walk reads it, when set: called at every read (to move END back
  // during a walk).
  std::function<int()> endOverride;

  std::vector<Cell> testCells;
  std::vector<Cell> areaCells;  // code = area
  int mapRedraws = 0;
  std::map<std::pair<int, int>, std::pair<int, int>> segmentNumbers;  // (x, y) -> (value, digits)
  std::map<std::pair<int, int>, long long> hms;                       // (x, y) -> seconds
  std::map<std::pair<int, int>, long long> hmsLowest;  // (x, y) -> lowest seconds drawn
  int segmentDraws = 0;
  int hmsDraws = 0;
  int chartClears = 0;
  int chartPoints = 0;
  int stepSelectorDraws = 0;
  int formatReadoutDraws = 0;
  int editOptionDraws = 0;
  int editReadoutDraws = 0;

  int StartPosition() const override { return start; }
  int EndPosition() const override { return endOverride ? endOverride() : end; }
  void DrawAreaCell(int areaCode, int track, int head, int sector) override {
    areaCells.push_back({track, head, sector, areaCode});
  }
  void DrawTestCell(int track, int head, int sector, int code) override {
    testCells.push_back({track, head, sector, code});
  }
  void RedrawSectorMap() override { ++mapRedraws; }
  void DrawSegmentNumber(int x, int y, int value, int digits) override {
    segmentNumbers[{x, y}] = {value, digits};
    ++segmentDraws;
  }
  void DrawHms(int x, int y, long long seconds) override {
    hms[{x, y}] = seconds;
    auto [it, added] = hmsLowest.emplace(std::make_pair(x, y), seconds);
    if (!added && seconds < it->second) it->second = seconds;
    ++hmsDraws;
  }
  void ClearChart() override { ++chartClears; }
  void AddChartPoint() override { ++chartPoints; }
  void DrawStepSelector() override { ++stepSelectorDraws; }
  void DrawFormatReadouts() override { ++formatReadoutDraws; }
  void DrawEditOptions() override { ++editOptionDraws; }
  void DrawEditReadouts() override { ++editReadoutDraws; }
};

}  // namespace sx::testing
