#pragma once
// A Display that records what the engine draws, with a slider the test sets.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display.h"
#include "engine/shared_state.h"

namespace sx::testing {

class EngineFakeDisplay final : public engine::Display {
 public:
  template <typename Code>
  struct Cell {
    int track, head, sector;
    Code code;
  };
  struct Place {
    int track, head, sector;
    bool operator==(const Place&) const = default;
  };

  int start = 1;
  int end = 80;
  // The slider's END as the walk reads it, when set: called at every read (to move END back
  // during a walk).
  std::function<int()> endOverride;

  std::vector<Cell<engine::SectorTestCode>> testCells;
  std::vector<Cell<engine::SectorAreaCode>> areaCells;
  int mapRedraws = 0;
  std::optional<Place> position;         // the last position shown
  std::optional<engine::Clocks> clocks;  // the last clocks shown
  long long lowestTimeLeft = -1;         // the lowest TIME LEFT shown, -1 before any
  std::vector<int> sectorsLeft;          // every count of "SECTORS LEFT TO HAVE FULL DISK"
  std::vector<int> readsLeft;            // every count of "READS LEFT TO ABANDON SECTOR"
  int positionShows = 0;
  int clockShows = 0;
  int chartClears = 0;
  int chartPoints = 0;
  int stepSelectorDraws = 0;
  int formatReadoutDraws = 0;
  int editOptionDraws = 0;
  int editReadoutDraws = 0;

  int StartPosition() const override { return start; }
  int EndPosition() const override { return endOverride ? endOverride() : end; }
  void DrawAreaCell(engine::SectorAreaCode areaCode, disk::DiskPosition at) override {
    areaCells.push_back({at.track, at.head, at.sector, areaCode});
  }
  void DrawTestCell(disk::DiskPosition at, engine::SectorTestCode code) override {
    testCells.push_back({at.track, at.head, at.sector, code});
  }
  void RedrawSectorMap() override { ++mapRedraws; }
  void ShowPosition(disk::DiskPosition at) override {
    position = Place{at.track, at.head, at.sector};
    ++positionShows;
  }
  void ShowClocks(const engine::Clocks& shown) override {
    clocks = shown;
    if (lowestTimeLeft < 0 || shown.timeLeft < lowestTimeLeft) lowestTimeLeft = shown.timeLeft;
    ++clockShows;
  }
  void ShowSectorsLeft(int count) override { sectorsLeft.push_back(count); }
  void ShowReadsLeft(int count) override { readsLeft.push_back(count); }
  void ClearChart() override { ++chartClears; }
  void AddChartPoint() override { ++chartPoints; }
  void DrawStepSelector() override { ++stepSelectorDraws; }
  void DrawFormatReadouts() override { ++formatReadoutDraws; }
  void DrawEditOptions() override { ++editOptionDraws; }
  void DrawEditReadouts() override { ++editReadoutDraws; }
};

}  // namespace sx::testing
