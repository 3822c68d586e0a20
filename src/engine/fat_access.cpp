#include "engine/fat_access.h"

#include "disk/fat.h"
#include "disk/fat_load.h"
#include "engine/change_watch.h"
#include "engine/messages.h"
#include "engine/session.h"

namespace sx::engine {

namespace {
constexpr const char* kFatErrorPrompt =
    "Errors found in FAT area.\r\nTry to read good sectors in FAT2 ?";
constexpr const char* kFatWriteError = "Can't write disk File Allocation Table";

// The layout the last readability check learnt, for the FAT load to take; the check is used up.
disk::LayoutSource LayoutFromBootCheck(EngineState& engine) {
  using BootCheck = EngineState::BootCheck;
  using Kind = disk::LayoutSource::Kind;
  disk::LayoutSource source;
  switch (engine.LastBootCheck) {
    case BootCheck::kNone:
      source.kind = Kind::kMap;
      break;
    case BootCheck::kRead:
      source = {Kind::kBootSector, engine.BootSectorRead};
      break;
    case BootCheck::kUnreadable:
      source.kind = Kind::kNone;
      break;
    case BootCheck::kChanged:
      source.kind = Kind::kReadBootSector;
      break;
  }
  engine.LastBootCheck = BootCheck::kNone;
  return source;
}

disk::SecondCopyOffer AskForSecondCopy(Session& session) {
  return [&session] {
    return AskWarning(session, kFatErrorPrompt, platform::MessageButtons::YesNo) ==
           platform::MessageResult::Yes;
  };
}

}  // namespace

bool ReadFatSectors(Session& session) {
  if (!session.state.DiskLayout) return false;
  return disk::ReadFat(session.io, *session.state.DiskLayout, AskForSecondCopy(session)).complete;
}

bool LoadFatAndClassify(Session& session) {
  session.engine.ChangeSinceFatLoad = false;
  const disk::LayoutSource source = LayoutFromBootCheck(session.engine);
  const bool complete =
      disk::LoadFat(session.io, session.state, source, AskForSecondCopy(session)).Complete();
  session.engine.FatUnreadable = !complete;
  return complete;
}

void ResetSectorMap(Session& session) {
  disk::ResetSectorMap(session.state);
  session.engine.FatUnreadable = false;
  session.engine.ChangeSinceFatLoad = false;
}

void ShowFatWriteError(Session& session) {
  ShowWarning(session, kFatWriteError);
}

bool WriteFat(Session& session, bool alsoLastFat2Sector) {
  const ProtectWatch watch(session.engine);
  const bool ok = disk::WriteFatCopies(session.io, session.state, alsoLastFat2Sector);
  if (!ok) ShowWarning(session, watch.Seen() ? kWriteProtectedText : kFatWriteError);
  return ok;
}

}  // namespace sx::engine
