#include "app/batch_engine.h"

#include "app/program.h"
#include "disk/sector_io.h"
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
auto AsOperation(Program& program, int mode, Body body) {
  program.state.ActiveOperation = mode;
  auto result = body();
  engine::ForgetHeldAfterDiskChange(program.session);
  program.state.ActiveOperation = 0;
  return result;
}

}  // namespace

bool RunScan(Program& program) {
  return AsOperation(program, engine::mode::kScan, [&] {
    if (!engine::CheckDisk(program.session)) return false;
    engine::ScanDisk(program.session);
    return true;
  });
}

std::optional<engine::Outcome> RunSave(Program& program, const std::function<bool()>& beforeSave) {
  program.state.RecoverOptions[engine::recover_row::kSave] = true;
  program.state.RecoverOptions[engine::recover_row::kLoad] = false;
  return AsOperation(program, engine::mode::kRecover, [&]() -> std::optional<engine::Outcome> {
    if (!engine::CheckDisk(program.session)) return std::nullopt;
    if (!beforeSave()) return std::nullopt;
    return engine::SaveDiskImage(program.session);
  });
}

engine::Outcome RunLoad(Program& program, engine::ImageKind kind,
                        const std::function<void()>& beforeReload) {
  program.state.RecoverOptions[engine::recover_row::kSave] = false;
  program.state.RecoverOptions[engine::recover_row::kLoad] = true;
  return AsOperation(program, engine::mode::kRecover, [&] {
    if (!engine::CheckDisk(program.session)) return engine::Refused();
    const engine::Outcome outcome = engine::LoadImageToDisk(program.session, kind);
    beforeReload();
    engine::ReloadDisk(program.session);
    return outcome;
  });
}

engine::Outcome RunFormat(Program& program, bool quick, const std::function<void()>& beforeReload) {
  program.state.FormatOptions[engine::format_row::kFull] = !quick;
  program.state.FormatOptions[engine::format_row::kQuick] = quick;
  return AsOperation(program, engine::mode::kFormat, [&] {
    engine::Outcome outcome;
    if (quick) {
      // After a disk change the map is another disk's: no bad mark of it goes onto this one.
      if (disk::DiskChanged(program.io)) engine::ResetSectorMap(program.session);
      outcome = engine::QuickFormat(program.session);
    } else {
      outcome = engine::FullFormat(program.session);
    }
    beforeReload();
    engine::ReloadDisk(program.session);
    return outcome;
  });
}

std::string FinishDrive(Program& program) {
  engine::WriteFatIfChanged(program.session);
  disk::CloseDevice(program.io);
  disk::ResetDrive(program.io);
  return program.disk.Finish();
}

}  // namespace sx::batch
