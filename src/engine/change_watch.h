#pragma once
// Tells whether a request has answered 6 (disk changed) since the watch began. From that
// answer on every request goes to the disk now in the drive, which nobody agreed to have
// written over: a walk that writes stops there.
#include "engine/engine_state.h"

namespace sx::engine {

class ChangeWatch {
 public:
  explicit ChangeWatch(const EngineState& engine)
      : engine_(engine), changesAtStart_(engine.DiskChangesSeen) {}
  bool Seen() const { return engine_.DiskChangesSeen != changesAtStart_; }

 private:
  const EngineState& engine_;
  int changesAtStart_;
};

}  // namespace sx::engine
