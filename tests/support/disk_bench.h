#pragma once
// The disk layer, and the engine's session over it, on a given platform without a program: no
// window and no skin. The members are what a program owns for them.
#include "disk/device.h"
#include "disk/disk_io.h"
#include "engine/engine_state.h"
#include "engine/session.h"
#include "engine/shared_state.h"
#include "platform/platform.h"

namespace sx::testing {

struct DiskBench {
  explicit DiskBench(platform::Platform& platformRef) : platform(platformRef) {}
  DiskBench(const DiskBench&) = delete;
  DiskBench& operator=(const DiskBench&) = delete;

  platform::Platform& platform;
  engine::SharedState state;
  engine::EngineState engine;
  disk::Device disk;
  disk::DiskIo io{disk, platform, state.SectorBuffer, {}, {}, {}};
  engine::Session session{state, engine, io, platform};
};

}  // namespace sx::testing
