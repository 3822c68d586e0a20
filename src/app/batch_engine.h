#pragma once
// The terminal commands' calls into the engine, all in one place: the same procedures, in the
// same order, as the window's dispatchers run them for SCAN, FORMAT and RECOVER.
#include <functional>
#include <optional>
#include <string>

#include "engine/load_image.h"
#include "engine/outcome.h"
#include "engine/session.h"

namespace sx::batch {

// The disk check, then SCAN. False when the disk check was given up (Abort).
bool RunScan(engine::Session& session);
// The disk check, then `beforeSave` (which may refuse: false), then the save, with its outcome.
// Nothing when the disk check was given up or `beforeSave` refused.
std::optional<engine::Outcome> RunSave(engine::Session& session,
                                       const std::function<bool()>& beforeSave);
// The disk check, the load of the image at SavedFileName (of the kind given), `beforeReload`
// (which sees the load's recorded results) and the reload after it. Refused when the disk
// check was given up.
engine::Outcome RunLoad(engine::Session& session, engine::ImageKind kind,
                        const std::function<void()>& beforeReload);
// The full or quick format, `beforeReload` and the reload after it.
engine::Outcome RunFormat(engine::Session& session, bool quick,
                          const std::function<void()>& beforeReload);
// The end of a command: the FAT written back when marks changed, the device closed, the drive
// reset, the drive finished (a --sim image written back). Returns what went wrong, or "".
std::string FinishDrive(engine::Session& session);

}  // namespace sx::batch
