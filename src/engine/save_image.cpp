#include "engine/save_image.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/program.h"
#include "disk/bios.h"
#include "disk/image_file.h"
#include "disk/sector_io.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/recording.h"
#include "engine/walk.h"

namespace sx::engine {

namespace fs = std::filesystem;

namespace {

// RecoverOptions rows.
constexpr int kRowMarkBad = 3;
constexpr int kRowJumpBad = 4;
constexpr int kRowSearch = 5;

// Read-outs of the RECOVER panel, panel coordinates, four digits each.
constexpr int kSectorsLeftX = 135, kSectorsLeftY = 41;  // "SECTORS LEFT TO HAVE FULL DISK"
constexpr int kReadsLeftX = 135, kReadsLeftY = 54;      // "READS LEFT TO ABANDON SECTOR"
constexpr int kReadoutDigits = 4;

void DrawSectorsLeft(Program& program) {
  if (PanelShown(program))
    program.engine.Draw().DrawSegmentNumber(kSectorsLeftX, kSectorsLeftY,
                                            CountSectorsNotHeld(program.state), kReadoutDigits);
}

void DrawReadsLeft(Program& program) {
  if (PanelShown(program))
    program.engine.Draw().DrawSegmentNumber(kReadsLeftX, kReadsLeftY, program.state.RetryCounter,
                                            kReadoutDigits);
}

// Where the image goes: the path itself, or the file a symbolic link names, so the link is
// kept. Empty when the path exists and is not a regular file (a device, a directory, a link
// to one): the save refuses it.
std::string ResolveTarget(const std::string& path) {
  std::error_code ec;
  const fs::file_status linkStatus = fs::symlink_status(path, ec);
  if (ec || !fs::exists(linkStatus)) return path;  // a new file
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return {};
  if (fs::is_symlink(linkStatus)) {
    const fs::path target = fs::canonical(path, ec);
    if (ec) return {};
    return target.string();
  }
  return path;
}

// The partial file may be a leftover of an earlier save; anything but a regular file there is
// refused like the target.
bool PartialUsable(const std::string& partial) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(partial, ec);
  if (ec || !fs::exists(status)) return true;
  return fs::is_regular_file(status);
}

std::string PartialKeptText(const std::string& partial) {
  return std::string("Can't write the file provided.") + kLineBreak + "What was saved is in " +
         partial;
}

}  // namespace

const char* const kCannotWriteFileText = "Can't write the file provided.";

std::string PartialImagePath(const std::string& target) {
  return target + ".partial";
}

void SaveDiskImage(Program& program) {
  SharedState& s = program.state;
  Display& d = program.engine.Draw();

  // The file is made before anything is read: a save that cannot be kept does not run.
  const std::string target = ResolveTarget(s.SavedFileName);
  const std::string partial = target.empty() ? std::string() : PartialImagePath(target);
  disk::ImageFile file;
  if (target.empty() || !PartialUsable(partial) || file.CreateImageFile(partial) != 0) {
    ShowWarning(program, kCannotWriteFileText);
    return;
  }
  std::int64_t bytesWritten = disk::kImageDataStart;
  bool fileFailed = false;

  Position pos{d.StartPosition() - 1, 0, 1};
  int result = 0;
  s.RetryLimit = s.RetryCounter;
  BeginOperation(program);
  while (s.ActiveOperation == mode::kRecover && !s.OperationDone) {
    DrawSectorsLeft(program);
    const int count = SectorsPerTransfer(s);
    if (!s.TransferShrunk) s.UserTransferStep = s.SectorsPerRead;
    ShowPosition(program, pos.track, pos.head, pos.sector);
    const bool jump = s.RecoverOptions[kRowJumpBad];
    if (TransferHoldsNoData(s, pos.track, pos.head, pos.sector, jump) ||
        TransferAllBad(s, pos.track, pos.head, pos.sector, jump)) {
      // Nothing worth reading: saved as zeros, and counted good.
      std::fill_n(s.SectorBuffer.begin(), count * kSectorSize, std::uint8_t{0});
      HoldTransferData(s, pos.track, pos.head, pos.sector, count);
      RecordTransferResult(program, pos.track, pos.head, pos.sector, count, 0);
    } else {
      result = 0;
      if (!TransferAllHeld(s, pos.track, pos.head, pos.sector, count)) {
        DrawTransferCode(program, pos, count, test::kReading);
        YieldToWindow(program);
        result =
            disk::SectorIo(program, disk::bios::kRead, 0, count, pos.track, pos.head, pos.sector);
        if (count == 1 && result != 0)
          result = SubstituteFatCopy(s, SectorNumber(pos.track, pos.head, pos.sector));
        if (result == 0) HoldTransferData(s, pos.track, pos.head, pos.sector, count);
      }
      if (result != 0 && s.RetryCounter > 0) {
        if (!ShrinkTransfer(program, result, pos, s.RecoverOptions[kRowSearch])) {
          s.RetryCounter -= 1;
          DrawReadsLeft(program);
        }
        continue;  // the same position again, nothing recorded or saved
      }
      s.RetryCounter = s.RetryLimit;
      DrawReadsLeft(program);
      // The file receives the held contents; an abandoned transfer keeps what the last failed
      // read left in the buffer.
      if (result == 0) FetchHeldData(s, pos.track, pos.head, pos.sector, count);
      RecordTransferResult(program, pos.track, pos.head, pos.sector, count, result);
      if (s.RecoverOptions[kRowMarkBad] && result != 0)
        MarkTransferBad(program, pos.track, pos.head, pos.sector, count);
    }
    YieldToWindow(program);
    if (!file.WriteImageSectors(s, count)) {
      fileFailed = true;
      break;  // ends as STOP ends it; the earlier image stays as it was
    }
    bytesWritten += std::int64_t{count} * kSectorSize;
    if (!AdvancePosition(program, pos)) s.OperationDone = true;
    RestoreTransferSize(program, result, pos.sector);
    s.CurrentSector = SectorNumber(pos.track, pos.head, pos.sector);
    ShowTimes(program);
  }
  WriteFatIfChanged(program);

  // A close that loses data shows as a file shorter than what was appended.
  file.CloseImageFile();
  std::error_code ec;
  if (!fileFailed) {
    const auto size = fs::file_size(partial, ec);
    fileFailed = ec || static_cast<std::int64_t>(size) != bytesWritten;
  }
  if (!fileFailed) {
    fs::rename(partial, target, ec);
    fileFailed = static_cast<bool>(ec);
  }
  disk::CloseDevice(program);
  DrawSectorsLeft(program);
  if (fileFailed) ShowWarning(program, PartialKeptText(partial));
}

}  // namespace sx::engine
