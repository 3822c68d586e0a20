#include "disk/sector_io.h"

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
    if (result == status::kOk || result == status::kDiskChanged) return true;
    const auto answer =
        program.platform.MessageBox(kErrorReadingDisk, kErrorTitle, platform::MessageIcon::Warning,
                                    platform::MessageButtons::AbortRetryIgnore);
    if (answer == platform::MessageResult::Retry) continue;
    return answer == platform::MessageResult::Ignore;
  }
}

}  // namespace sx::disk
