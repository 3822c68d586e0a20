#include "engine/operation.h"

#include "disk/sector_io.h"
#include "engine/disk_check.h"
#include "engine/edit.h"
#include "engine/fat_access.h"
#include "engine/format.h"
#include "engine/load_image.h"
#include "engine/recording.h"
#include "engine/save_image.h"
#include "engine/scan.h"
#include "engine/session.h"

namespace sx::engine {

namespace {

// The mode each kind of operation runs as (ActiveOperation).
struct KindMode {
  OperationKind kind;
  Mode mode;
};
constexpr KindMode kKindModes[] = {
    {OperationKind::kScan, Mode::kScan},          {OperationKind::kFullFormat, Mode::kFormat},
    {OperationKind::kQuickFormat, Mode::kFormat}, {OperationKind::kSave, Mode::kRecover},
    {OperationKind::kLoad, Mode::kRecover},       {OperationKind::kEdit, Mode::kEdit},
};

Mode ModeOf(OperationKind kind) {
  for (const KindMode& entry : kKindModes)
    if (entry.kind == kind) return entry.mode;
  return Mode::kNone;
}

void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

// The disk check; the `checked` hook once it passed.
bool Check(Session& session, const Operation& operation) {
  if (!CheckDisk(session)) return false;
  Call(operation.checked);
  return true;
}

Outcome ThenReload(Session& session, const Operation& operation, const Outcome& outcome) {
  Call(operation.beforeReload);
  ReloadDisk(session);
  return outcome;
}

std::optional<Outcome> Run(Session& session, const Operation& operation) {
  switch (operation.kind) {
    case OperationKind::kScan:
      if (!Check(session, operation)) return Refused();
      return ScanDisk(session);
    case OperationKind::kFullFormat:
      return ThenReload(session, operation, FullFormat(session));
    case OperationKind::kQuickFormat:
      // After a disk change the map is another disk's: start from an empty disk's map, so no
      // bad mark of that disk is written onto this one.
      if (disk::DiskChanged(session.io)) ResetSectorMap(session);
      return ThenReload(session, operation, QuickFormat(session));
    case OperationKind::kSave:
      // Abort to the disk check ends a save and a load alike: the disk in the drive may be the
      // failing source disk itself, and nothing is written over it.
      if (!Check(session, operation)) return Refused();
      return SaveDiskImage(session, operation.beforeSave);
    case OperationKind::kLoad:
      if (!Check(session, operation)) return Refused();
      return ThenReload(session, operation, LoadImageToDisk(session, operation.imageKind));
    case OperationKind::kEdit:
      if (!Check(session, operation)) return Refused();
      EditAction(session, EditRequest::kStart);
      return std::nullopt;  // the run goes on; its stop ends it
  }
  return Refused();
}

}  // namespace

std::optional<Outcome> RunOperation(Session& session, const Operation& operation) {
  session.state.ActiveOperation = ModeOf(operation.kind);
  Call(operation.started);
  const std::optional<Outcome> outcome = Run(session, operation);
  if (outcome) EndOperation(session, *outcome);
  return outcome;
}

void RequestStop(Session& session) {
  if (session.state.ActiveOperation == Mode::kEdit) EditAction(session, EditRequest::kStop);
  session.state.ActiveOperation = Mode::kNone;
}

void EndOperation(Session& session, const Outcome& outcome) {
  session.engine.LastOutcome = outcome;
  ForgetHeldAfterDiskChange(session);
  session.state.ActiveOperation = Mode::kNone;
}

void EndSession(Session& session) {
  WriteFatIfChanged(session);
  disk::CloseDevice(session.io);
  disk::ResetDrive(session.io);
}

}  // namespace sx::engine
