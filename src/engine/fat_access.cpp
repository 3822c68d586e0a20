#include "engine/fat_access.h"

#include "disk/bios.h"
#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/messages.h"
#include "engine/session.h"

namespace sx::engine {

namespace {
constexpr const char* kFatErrorPrompt =
    "Errors found in FAT area.\r\nTry to read good sectors in FAT2 ?";
constexpr const char* kFatWriteError = "Can't write disk File Allocation Table";
}  // namespace

void TakeLayoutFromBootCheck(Session& session) {
  using BootCheck = EngineState::BootCheck;
  EngineState& engine = session.engine;
  SharedState& state = session.state;
  switch (engine.LastBootCheck) {
    case BootCheck::kNone:
      return;
    case BootCheck::kRead:
      state.DiskLayout = disk::ReadLayout(engine.BootSectorRead);
      break;
    case BootCheck::kUnreadable:
      state.DiskLayout.reset();
      break;
    case BootCheck::kChanged:
      if (disk::SectorIo(session.io, disk::bios::kRead, 0, 1, 0, 0, 1) == disk::status::kOk)
        state.DiskLayout = disk::ReadLayout(session.io.buffer.first(disk::kSectorBytes));
      else
        state.DiskLayout.reset();
      break;
  }
  engine.LastBootCheck = BootCheck::kNone;
}

bool ReadFatSectors(Session& session) {
  if (!session.state.DiskLayout) return false;
  const disk::Layout& l = *session.state.DiskLayout;
  if (disk::ReadFirstFatCopy(session.io, l)) return true;
  // With two copies the second may stand in for the sectors of the first that fail.
  if (l.fatCount == 2 && AskWarning(session, kFatErrorPrompt, platform::MessageButtons::YesNo) !=
                             platform::MessageResult::Yes)
    return false;
  return disk::ReadFatFromEitherCopy(session.io, l);
}

bool LoadFatAndClassify(Session& session) {
  SharedState& state = session.state;
  session.engine.ChangeSinceFatLoad = false;
  disk::OpenDevice(session.io);
  TakeLayoutFromBootCheck(session);
  if (!state.DiskLayout) {
    disk::MapAllData(state);
    disk::CloseDevice(session.io);
    session.engine.FatUnreadable = false;
    return true;
  }
  const bool complete = ReadFatSectors(session);
  disk::ClassifyFromFatImage(
      std::span<const std::uint8_t, disk::kFatBytes>(session.io.buffer.data(), disk::kFatBytes),
      *state.DiskLayout, state);
  disk::CloseDevice(session.io);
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
  const bool ok = disk::WriteFatCopies(session.io, session.state, alsoLastFat2Sector);
  if (!ok) ShowFatWriteError(session);
  return ok;
}

}  // namespace sx::engine
