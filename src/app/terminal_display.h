#pragma once
// The engine's display in a terminal: the track range of the command line, and the progress line
// fed from what the engine shows (the position, the reads left), its clocks worked out afresh
// at each redraw, so they keep running while a failing place is read again. It also notes
// which sectors were read again at the same place, so the report can tell sectors recovered
// after retries from sectors good at the first read.
#include <optional>
#include <set>
#include <vector>

#include "app/batch_options.h"
#include "app/progress_line.h"
#include "disk/device_clock.h"
#include "engine/display.h"
#include "engine/shared_state.h"

namespace sx::batch {

class TerminalDisplay final : public engine::Display {
 public:
  TerminalDisplay(const engine::SharedState& state, const disk::DeviceClock& clock, Tracks tracks,
                  std::string operation, ProgressLine& line)
      : state_(state),
        clock_(clock),
        tracks_(tracks),
        operation_(std::move(operation)),
        line_(line),
        shown_{tracks.first, 0, 0} {}

  // The walk begins at `track` instead (a continued rescue: the first track it lacks sectors of).
  void StartAtTrack(int track) { tracks_.first = shown_.track = track; }

  int StartPosition() const override { return tracks_.first + 1; }
  int EndPosition() const override { return tracks_.last + 1; }
  void DrawTestCell(disk::DiskPosition at, engine::SectorTestCode code) override;
  void ShowPosition(disk::DiskPosition at) override;
  void ShowClocks(const engine::Clocks& clocks) override;
  void ShowReadsLeft(int count) override;
  void ShowPass(const engine::PassShown& pass) override;

  // After the operation: the last progress line, 100 % when the walk ran to the range's end.
  void ShowEnd();

  // Sectors (1..2880) read again after a failed read of them alone or of the same transfer.
  const std::set<int>& Retried() const { return retried_; }

 private:
  Progress Current() const;
  void Redraw();

  const engine::SharedState& state_;
  const disk::DeviceClock& clock_;
  Tracks tracks_;
  std::string operation_;
  ProgressLine& line_;
  // Where the line stands: the range's first track until the walk shows a position.
  disk::DiskPosition shown_;
  bool walking_ = false;  // the walk has shown its clocks: its start tick is taken
  int readsLeft_ = -1;
  // A save in passes: the pass shown, and the transfers of it shown so far.
  std::optional<engine::PassShown> pass_;
  int shownInPass_ = 0;
  bool passBegun_ = false;  // a new pass: the line waits for its first position
  int retries_ = 0;
  // The sectors the transfer at the current position drew as being read, and those of the
  // attempt before it at the same position.
  std::vector<int> attempt_;
  std::vector<int> previousAttempt_;
  std::set<int> retried_;
};

}  // namespace sx::batch
