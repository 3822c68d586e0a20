#pragma once
// The engine's display in a terminal: the track range of the command line, and the progress line
// fed from what the engine shows (the position, its clocks, the reads left). It also notes
// which sectors were read again at the same place, so the report can tell sectors recovered
// after retries from sectors good at the first read.
#include <set>
#include <vector>

#include "app/batch_options.h"
#include "app/progress_line.h"
#include "engine/display.h"
#include "engine/shared_state.h"

namespace sx::batch {

class TerminalDisplay final : public engine::Display {
 public:
  TerminalDisplay(const engine::SharedState& state, Tracks tracks, std::string operation,
                  ProgressLine& line)
      : state_(state),
        tracks_(tracks),
        operation_(std::move(operation)),
        line_(line),
        track_(tracks.first) {}

  // The walk begins at `track` instead (a continued rescue: the first track it lacks sectors of).
  void StartAtTrack(int track) { tracks_.first = track_ = track; }

  int StartPosition() const override { return tracks_.first + 1; }
  int EndPosition() const override { return tracks_.last + 1; }
  void DrawTestCell(int track, int head, int sector, engine::SectorTestCode code) override;
  void ShowPosition(int track, int head, int sector) override;
  void ShowClocks(const engine::Clocks& clocks) override;
  void ShowReadsLeft(int count) override;

  // Sectors (1..2880) read again after a failed read of them alone or of the same transfer.
  const std::set<int>& Retried() const { return retried_; }

 private:
  void Redraw();

  const engine::SharedState& state_;
  Tracks tracks_;
  std::string operation_;
  ProgressLine& line_;
  int track_ = 0;  // where the line stands: the range's first track until the walk shows one
  int head_ = 0;
  int sector_ = 0;
  engine::Clocks clocks_;
  int readsLeft_ = -1;
  int retries_ = 0;
  // The sectors the transfer at the current position drew as being read, and those of the
  // attempt before it at the same position.
  std::vector<int> attempt_;
  std::vector<int> previousAttempt_;
  std::set<int> retried_;
};

}  // namespace sx::batch
