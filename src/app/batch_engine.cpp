/*
 * Runs scan, save, load and format for callers outside the window, and closes down the drive after
 * a command. The three recover and format functions first set the option rows that pick the
 * variant. Each operation's steps then run as a callback inside AsOperation, which keeps the
 * session's ActiveOperation set while they last. FinishDrive stands apart and comes last, because
 * it closes the device the operations use.
 */
#include "app/batch_engine.h"

#include "disk/sector_io.h"
#include "engine/disk_check.h"
#include "engine/fat_access.h"
#include "engine/format.h"
#include "engine/load_image.h"
#include "engine/option_rows.h"
#include "engine/recording.h"
#include "engine/save_image.h"
#include "engine/scan.h"

namespace sx::batch {

namespace {

// Runs `body` as the operation `mode`, ending as the dispatcher ends every operation.
template <typename Body>
auto AsOperation(engine::Session& session, int mode, Body body) {
  session.state.ActiveOperation = mode;
  auto result = body();
  // Runs after the body on every return path, also when the disk check was given up, and while
  // ActiveOperation still names the operation.
  engine::ForgetHeldAfterDiskChange(session);
  session.state.ActiveOperation = 0;
  return result;
}

}  // namespace

bool RunScan(engine::Session& session) {
  return AsOperation(session, engine::mode::kScan, [&] {
    if (!engine::CheckDisk(session)) return false;
    engine::ScanDisk(session);
    return true;
  });
}

std::optional<engine::Outcome> RunSave(engine::Session& session,
                                       const std::function<bool()>& beforeSave) {
  // Save and load share the mode kRecover, so these two rows tell them apart and are set as an
  // opposite pair.
  session.state.RecoverOptions[engine::recover_row::kSave] = true;
  session.state.RecoverOptions[engine::recover_row::kLoad] = false;
  return AsOperation(session, engine::mode::kRecover, [&]() -> std::optional<engine::Outcome> {
    if (!engine::CheckDisk(session)) return std::nullopt;
    if (!beforeSave()) return std::nullopt;
    return engine::SaveDiskImage(session);
  });
}

engine::Outcome RunLoad(engine::Session& session, engine::ImageKind kind,
                        const std::function<void()>& beforeReload) {
  session.state.RecoverOptions[engine::recover_row::kSave] = false;
  session.state.RecoverOptions[engine::recover_row::kLoad] = true;
  return AsOperation(session, engine::mode::kRecover, [&] {
    if (!engine::CheckDisk(session)) return engine::Refused();
    const engine::Outcome outcome = engine::LoadImageToDisk(session, kind);
    // Must stay ahead of ReloadDisk: the callback reads the results the load recorded.
    beforeReload();
    engine::ReloadDisk(session);
    return outcome;
  });
}

engine::Outcome RunFormat(engine::Session& session, bool quick,
                          const std::function<void()>& beforeReload) {
  session.state.FormatOptions[engine::format_row::kFull] = !quick;
  session.state.FormatOptions[engine::format_row::kQuick] = quick;
  // Unlike scan, save and load, no CheckDisk comes first, so nothing here returns Refused by
  // itself.
  return AsOperation(session, engine::mode::kFormat, [&] {
    engine::Outcome outcome;
    if (quick) {
      // After a disk change the map is another disk's: no bad mark of it goes onto this one.
      if (disk::DiskChanged(session.io)) engine::ResetSectorMap(session);
      outcome = engine::QuickFormat(session);
    } else {
      outcome = engine::FullFormat(session);
    }
    beforeReload();
    engine::ReloadDisk(session);
    return outcome;
  });
}

std::string FinishDrive(engine::Session& session) {
  // The FAT goes out while the device is still open.
  engine::WriteFatIfChanged(session);
  disk::CloseDevice(session.io);
  disk::ResetDrive(session.io);
  return session.io.device.Finish();
}

}  // namespace sx::batch
