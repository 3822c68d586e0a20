#include "disk/sector_io.h"

#include <algorithm>

#include "app/program.h"
#include "disk/bios.h"

namespace sx::disk {

namespace {
constexpr const char* kErrorTitle = "Error";
constexpr const char* kErrorReadingDisk = "Error Reading Disk";
}  // namespace

void OpenDevice(Program& program) {
  program.disk.Open();
}

void CloseDevice(Program& program) {
  program.disk.Close();
}

namespace {
int NoteChange(Program& program, int result) {
  if (result == status::kDiskChanged)
    program.engine.ChangeSinceFatLoad = program.engine.ChangeSinceHeldChecked = true;
  return result;
}
}  // namespace

int SectorIo(Program& program, int operation, int drive, int count, int track, int head,
             int sector) {
  return NoteChange(program, program.disk.Request(program.platform, operation, drive, count, track,
                                                  head, sector, program.state.SectorBuffer));
}

int FormatRequest(Program& program, int drive, int track, int head) {
  return NoteChange(
      program,
      program.disk.Format(
          program.platform, drive, track, head,
          std::span<const std::uint8_t>(program.state.SectorBuffer).first(kAddressFieldBytes)));
}

void ResetDrive(Program& program) {
  OpenDevice(program);
  SectorIo(program, bios::kReset, 0, 0, 0, 0, 0);
  CloseDevice(program);
}

bool DiskChanged(Program& program) {
  OpenDevice(program);
  const int result = SectorIo(program, bios::kRead, 0, 1, 0, 0, 1);
  CloseDevice(program);
  return result == status::kDiskChanged;
}

bool CheckDiskReadable(Program& program) {
  for (;;) {
    OpenDevice(program);
    const int result = SectorIo(program, bios::kRead, 0, 1, 0, 0, 1);
    CloseDevice(program);
    using BootCheck = engine::EngineState::BootCheck;
    auto& engine = program.engine;
    if (result == status::kOk) {
      engine.LastBootCheck = BootCheck::kRead;
      std::copy_n(program.state.SectorBuffer.begin(), kSectorBytes, engine.BootSectorRead.begin());
      return true;
    }
    if (result == status::kDiskChanged) {
      engine.LastBootCheck = BootCheck::kChanged;
      return true;
    }
    const auto answer =
        program.platform.MessageBox(kErrorReadingDisk, kErrorTitle, platform::MessageIcon::Warning,
                                    platform::MessageButtons::AbortRetryIgnore);
    if (answer == platform::MessageResult::Retry) continue;
    const bool ignored = answer == platform::MessageResult::Ignore;
    engine.LastBootCheck = ignored ? BootCheck::kUnreadable : BootCheck::kNone;
    return ignored;
  }
}

}  // namespace sx::disk
