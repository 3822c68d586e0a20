#pragma once
// One run of an operation, the same for every front end: the disk check, the operation, the
// reload after a write, and its end (the outcome kept, the held sectors forgotten after a disk
// change, the operation over); the one way to stop it; and the end of a session's work on the
// drive. A front end says what it wants done mid-run through the Operation's hooks, never by
// running the steps itself.
#include <functional>
#include <optional>

#include "disk/image_kind.h"
#include "engine/outcome.h"

namespace sx::engine {

struct Session;

enum class OperationKind { kScan, kFullFormat, kQuickFormat, kSave, kLoad, kEdit };

struct Operation {
  Operation() = default;
  explicit Operation(OperationKind kindOf, disk::ImageKind image = disk::ImageKind::kSaved)
      : kind(kindOf), imageKind(image) {}

  OperationKind kind = OperationKind::kScan;
  // LOAD: how the file at SavedFileName is read.
  disk::ImageKind imageKind = disk::ImageKind::kSaved;
  // Right after the operation has become the active one, before anything is read.
  std::function<void()> started;
  // After a disk check that passed (SCAN, SAVE, LOAD, EDIT), before the operation itself.
  std::function<void()> checked;
  // SAVE: after the earlier image at SavedFileName was looked at, before the walk; false ends
  // the save refused with nothing written. A disk change met meanwhile fails the save.
  std::function<bool()> beforeSave;
  // FORMAT, LOAD: after the operation, its results recorded, before the disk is reloaded.
  std::function<void()> beforeReload;
};

// Runs `operation` as the active operation and returns how it ended, its end handled
// (EndOperation). Nothing for an EDIT run that started: it goes on after this returns, until
// RequestStop, and its stop ends it through EndOperation, then EngineState::EditRunEnded.
std::optional<Outcome> RunOperation(Session& session, const Operation& operation);

// Stops the active operation as STOP does: a walk leaves its loop at the next transfer, an
// EDIT run's stop is carried out (or held until the request in progress ends).
void RequestStop(Session& session);

// The end of every operation: its outcome kept in LastOutcome, the held sectors forgotten
// after a disk change, no operation active.
void EndOperation(Session& session, const Outcome& outcome);

// The end of a session's work on the drive: the FAT written back when marks changed it, the
// device closed, the drive reset.
void EndSession(Session& session);

}  // namespace sx::engine
