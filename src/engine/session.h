#pragma once
// What the engine's operations work with: the shared state, the engine's own state, the disk
// context (the drive, its clock, the transfer buffer), the host's yield, timers, clock and
// question boxes, and through the engine state the display they report to. The program builds one
// from what it owns; a terminal front end or a test can build one without a window.
#include "disk/disk_io.h"
#include "engine/engine_state.h"
#include "engine/host.h"
#include "engine/shared_state.h"

namespace sx::engine {

struct Session {
  // Lays the map out for the disk context's geometry and listens to the context: a disk change
  // seen by any request raises the engine's flags, a write refused as write-protected is counted,
  // every good read is noted for a save to keep, a disk of another geometry found at an open
  // lays the map out anew for it.
  Session(SharedState& sharedState, EngineState& engineState, disk::DiskIo& diskIo, Host& hostRef)
      : state(sharedState), engine(engineState), io(diskIo), host(hostRef) {
    state.AdoptGeometry(io.geometry);
    io.onDiskChange = [&e = engine] {
      e.ChangeSinceFatLoad = e.ChangeSinceHeldChecked = true;
      ++e.DiskChangesSeen;
      e.ReadSinceCheck.Forget();
      e.FailedAloneSinceCheck = {};
      e.EntriesReach.reset();
    };
    io.onGoodRead = [&e = engine, &g = io.geometry](int first, int count,
                                                    std::span<const std::uint8_t> bytes) {
      e.ReadSinceCheck.Note(g, first, count, bytes);
    };
    io.onFailedRead = [&e = engine](int first, int count) {
      if (count == 1) ++e.FailedAloneSinceCheck[first];
    };
    io.onWriteProtected = [&e = engine] { ++e.WriteProtectsSeen; };
    io.onNewGeometry = [&s = state, &g = io.geometry] { s.AdoptGeometry(g); };
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  SharedState& state;
  EngineState& engine;
  disk::DiskIo& io;
  Host& host;

  Display& Draw() { return engine.Draw(); }
};

}  // namespace sx::engine
