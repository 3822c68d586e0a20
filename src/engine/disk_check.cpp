#include "engine/disk_check.h"

#include <algorithm>

#include "disk/bios.h"
#include "disk/sector_io.h"
#include "engine/messages.h"
#include "engine/recording.h"
#include "engine/session.h"

namespace sx::engine {

namespace {
constexpr const char* kErrorReadingDisk = "Error Reading Disk";
}  // namespace

bool CheckDiskReadable(Session& session) {
  const disk::Geometry& geometry = session.io.geometry;
  using BootCheck = EngineState::BootCheck;
  EngineState& engine = session.engine;
  for (;;) {
    const Status result = disk::ReadBootSector(session.io);
    if (result == disk::Status::kOk) {
      engine.LastBootCheck = BootCheck::kRead;
      std::copy_n(session.io.buffer.begin(), geometry.sectorBytes, engine.BootSectorRead.begin());
      return true;
    }
    if (result == disk::Status::kDiskChanged) {
      engine.LastBootCheck = BootCheck::kChanged;
      return true;
    }
    // A save in passes takes a boot sector the medium fails as a lost sector like any other:
    // it is retried with the rest, and the question is left to a drive that cannot read at all
    // (no disk, a controller fault).
    if (engine.Rescue.inPasses && disk::IsMediumFailure(result)) {
      engine.LastBootCheck = BootCheck::kUnreadable;
      return true;
    }
    const auto answer = AskWarning(session, kErrorReadingDisk, MessageButtons::AbortRetryIgnore);
    if (answer == MessageResult::Retry) continue;
    const bool ignored = answer == MessageResult::Ignore;
    engine.LastBootCheck = ignored ? BootCheck::kUnreadable : BootCheck::kNone;
    return ignored;
  }
}

bool CheckDisk(Session& session) {
  session.engine.ReadSinceCheck.Forget();
  session.engine.FailedAloneSinceCheck = {};
  // The boot sector read of DiskChanged answers 6 after a change, which forgets the copy.
  disk::DiskChanged(session.io);
  ForgetHeldAfterDiskChange(session);
  const bool readable = CheckDiskReadable(session);
  ForgetHeldAfterDiskChange(session);
  if (!readable) return false;
  LoadDiskFat(session);
  session.engine.Draw().RedrawSectorMap();
  return true;
}

}  // namespace sx::engine
