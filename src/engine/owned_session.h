#pragma once
// A session together with what it works over — the shared state, the engine state, the drive
// and the disk context — on a host: for a front end with no window around the engine (the
// terminal commands) and for the tests on the disk bench.
#include "disk/device.h"
#include "disk/disk_io.h"
#include "engine/engine_state.h"
#include "engine/host.h"
#include "engine/session.h"
#include "engine/shared_state.h"

namespace sx::engine {

struct OwnedSession {
  explicit OwnedSession(Host& hostRef) : host(hostRef) {}
  OwnedSession(const OwnedSession&) = delete;
  OwnedSession& operator=(const OwnedSession&) = delete;

  Host& host;
  SharedState state;
  EngineState engine;
  disk::Device disk;
  disk::DiskIo io{disk, host, state.SectorBuffer, disk::kGeometry1440, {}, {}, {}, {}, {}};
  Session session{state, engine, io, host};
};

}  // namespace sx::engine
