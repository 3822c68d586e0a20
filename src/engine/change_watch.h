#pragma once
// Tells whether a request has answered 6 (disk changed) since the watch began. From that
// answer on every request goes to the disk now in the drive, which nobody agreed to have
// written over: a walk that writes stops there. ProtectWatch tells the same of a write the
// drive refused as write-protected (3): the disk takes no write at all, so a walk that writes
// stops there too.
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

class ProtectWatch {
 public:
  explicit ProtectWatch(const EngineState& engine)
      : engine_(engine), refusalsAtStart_(engine.WriteProtectsSeen) {}
  bool Seen() const { return engine_.WriteProtectsSeen != refusalsAtStart_; }

 private:
  const EngineState& engine_;
  int refusalsAtStart_;
};

}  // namespace sx::engine
