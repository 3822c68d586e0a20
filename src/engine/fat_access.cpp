/*
 * Joins the disk layer's FAT reading and writing to the session: it supplies the question about
 * the second copy, shows the warnings and keeps the results in EngineState. A load uses up the
 * last boot check and sets the flags that later decide whether marks may be written. WriteFat does
 * not look at differing copies itself; FatCopiesAllowWrite is the separate check for that.
 */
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
  // A second load without a new check therefore falls back to the map's own layout instead of
  // reusing old boot sector bytes.
  engine.LastBootCheck = BootCheck::kNone;
  return source;
}

disk::SecondCopyOffer AskForSecondCopy(Session& session) {
  // The session is captured by reference, so the callback must not outlive it. The question
  // appears only if the reader calls it.
  return [&session] {
    return AskWarning(session, kFatErrorPrompt, MessageButtons::YesNo) == MessageResult::Yes;
  };
}

}  // namespace

// Leaves the session's FAT flags as they are, unlike LoadFatAndClassify. Without a layout it
// returns false and `differing` is not touched.
bool ReadFatSectors(Session& session, std::vector<int>* differing) {
  if (!session.state.DiskLayout) return false;
  const disk::FatRead read =
      disk::ReadFat(session.io, *session.state.DiskLayout, AskForSecondCopy(session));
  if (differing) *differing = read.differingClusters;
  return read.complete;
}

bool LoadFatAndClassify(Session& session) {
  // Cleared before the reads, not after, so that a disk change met during this load sets it again
  // and is not lost.
  session.engine.ChangeSinceFatLoad = false;
  const disk::LayoutSource source = LayoutFromBootCheck(session.engine);
  const disk::FatLoad load =
      disk::LoadFat(session.io, session.state, source, AskForSecondCopy(session));
  session.engine.FatUnreadable = !load.Complete();
  session.engine.FatCopiesDifferAt = load.read.differingClusters;
  session.engine.FatCopiesNoticeShown = false;
  return load.Complete();
}

void ResetSectorMap(Session& session) {
  disk::ResetSectorMap(session.state);
  session.engine.FatUnreadable = false;
  session.engine.ChangeSinceFatLoad = false;
  NoteFatCopiesReplaced(session);
}

void ShowFatWriteError(Session& session) {
  ShowWarning(session, kFatWriteError);
}

bool WriteFat(Session& session, bool alsoLastFat2Sector) {
  // Must exist before the write starts, since it tells only of refusals that happen while it
  // watches; the warning text depends on it.
  const ProtectWatch watch(session.engine);
  const bool ok = disk::WriteFatCopies(session.io, session.state, alsoLastFat2Sector);
  if (!ok) ShowWarning(session, watch.Seen() ? kWriteProtectedText : kFatWriteError);
  return ok;
}

const char* const kFatCopiesDifferText =
    "The disk's FAT copies differ.\r\nBad marks will not be written.";

void ShowFatCopiesDiffer(Session& session) {
  if (!session.engine.FatCopiesNoticeShown) ShowWarning(session, kFatCopiesDifferText);
  session.engine.FatCopiesNoticeShown = true;
}

// A refusal also shows the notice, but only the first time after a load; later calls return false
// silently.
bool FatCopiesAllowWrite(Session& session) {
  if (session.engine.FatCopiesDifferAt.empty()) return true;
  ShowFatCopiesDiffer(session);
  return false;
}

// Once the list is empty, FatCopiesAllowWrite lets writes through again.
void NoteFatCopiesReplaced(Session& session) {
  session.engine.FatCopiesDifferAt.clear();
}

}  // namespace sx::engine
