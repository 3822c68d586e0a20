#include "engine/recording.h"

#include "app/program.h"
#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/messages.h"

namespace sx::engine {

namespace {

bool SurfaceShown(const SharedState& s) {
  return s.CurrentView == view::kSurface || s.CurrentView == view::kFull;
}

// Redraws the inner square of a sector whose area changed. The compact views show one cell per
// side, so there the side's cell is redrawn with the side's highest area.
void DrawChangedArea(Program& program, int track, int head, int sector) {
  const SharedState& s = program.state;
  Display& d = program.engine.Draw();
  if (SurfaceShown(s))
    d.DrawAreaCell(s.SectorArea[SectorNumber(track, head, sector)], track, head, sector);
  else
    d.DrawAreaCell(HighestAreaCode(s, track, head, 0), track, 0, head + 1);
}

}  // namespace

void RecordTransferResult(Program& program, int track, int head, int sector, int count, int error) {
  SharedState& s = program.state;
  Display& d = program.engine.Draw();
  const int state = error == 0 ? test::kGood : test::kBad;
  for (int i = 0; i < count; ++i) {
    s.SectorTest[SectorNumber(track, head, sector + i)] = state;
    if (SurfaceShown(s)) d.DrawTestCell(track, head, sector + i, state);
  }
  if (!SurfaceShown(s)) d.DrawTestCell(track, 0, head + 1, HighestTestState(s, track, head));
}

void MarkTransferBad(Program& program, int track, int head, int sector, int count) {
  SharedState& s = program.state;
  for (int i = 0; i < count; ++i) {
    const int n = SectorNumber(track, head, sector + i);
    if (s.SectorArea[n] != area::kFree) continue;
    s.SectorArea[n] = area::kBad;
    s.SectorFat[n] = kFatBadMark;
    s.FatChanged = true;
    DrawChangedArea(program, track, head, sector + i);
  }
}

void MarkTransferGood(Program& program, int track, int head, int sector, int count) {
  SharedState& s = program.state;
  for (int i = 0; i < count; ++i) {
    const int n = SectorNumber(track, head, sector + i);
    if (s.SectorArea[n] != area::kBad) continue;
    s.SectorArea[n] = area::kFree;
    s.SectorFat[n] = 0;
    s.FatChanged = true;
    DrawChangedArea(program, track, head, sector + i);
  }
}

const char* const kFatUnreadableText =
    "Can't read disk File Allocation Table.\r\nSector marks will not be saved on this disk.";

void LoadDiskFat(Program& program) {
  const bool wasFlagged = program.engine.FatUnreadable;
  const bool readGood = disk::LoadFatAndClassify(program);
  program.engine.FatUnreadable = !readGood;
  if (!readGood && !wasFlagged) ShowWarning(program, kFatUnreadableText);
}

void NoteDataAreaCleared(Program& program) {
  program.engine.FatUnreadable = false;
}

void ForgetHeldAfterDiskChange(Program& program) {
  if (program.engine.ChangeSinceHeldChecked) program.state.SectorHeld.fill(false);
  program.engine.ChangeSinceHeldChecked = false;
}

bool CheckDisk(Program& program) {
  // The boot sector read of DiskChanged answers 6 after a change, which forgets the copy.
  disk::DiskChanged(program);
  ForgetHeldAfterDiskChange(program);
  const bool readable = disk::CheckDiskReadable(program);
  ForgetHeldAfterDiskChange(program);
  if (!readable) return false;
  LoadDiskFat(program);
  program.engine.Draw().RedrawSectorMap();
  return true;
}

void ReloadDisk(Program& program) {
  SharedState& s = program.state;
  disk::ResetDrive(program);
  s.SectorHeld.fill(false);
  program.engine.ChangeSinceHeldChecked = false;
  LoadDiskFat(program);
  // Sides a load could not write stay recorded bad, so the rebuilt map does not look clean.
  for (const auto& [track, head] : program.engine.SidesNotWritten)
    for (int sector = 1; sector <= kSectorsPerSide; ++sector)
      s.SectorTest[SectorNumber(track, head, sector)] = test::kBad;
  program.engine.SidesNotWritten.clear();
  program.engine.Draw().RedrawSectorMap();
}

const char* const kDiskChangedMarksText =
    "The disk in the drive was changed.\r\nSector marks will not be saved on this disk.";

void WriteFatIfChanged(Program& program) {
  SharedState& s = program.state;
  if (!s.FatChanged || program.engine.FatUnreadable) return;
  // After a disk change the map's FAT may belong to another disk: written over this one, it
  // would take its files away. It is written only when this disk's FAT is the map's but for
  // the marks.
  if (program.engine.ChangeSinceFatLoad && !disk::DiskFatDiffersOnlyByMarks(program)) {
    ShowWarning(program, kDiskChangedMarksText);
  } else {
    disk::WriteFat(program, true);
  }
  s.FatChanged = false;
}

}  // namespace sx::engine
