#include "engine/recording.h"

#include <array>

#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/fat_access.h"
#include "engine/messages.h"
#include "engine/session.h"

namespace sx::engine {

namespace {

// Shows the area of a sector whose area changed.
void DrawChangedArea(Session& session, disk::DiskPosition at) {
  const disk::Geometry& geometry = session.io.geometry;
  session.engine.Draw().DrawAreaCell(session.state.SectorArea[geometry.SectorNumberAt(at)], at);
}

}  // namespace

void RecordSectorTests(Session& session, disk::DiskPosition at,
                       std::span<const SectorTestCode> tests) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const disk::DiskPosition p{at.track, at.head, at.sector + static_cast<int>(i)};
    s.SectorTest[geometry.SectorNumberAt(p)] = tests[i];
    d.DrawTestCell(p, tests[i]);
  }
}

void RecordTransferResult(Session& session, disk::DiskPosition at, int count, Status error) {
  std::array<SectorTestCode, disk::kMaxSectorsPerSide> tests{};
  tests.fill(error == Status::kOk ? SectorTestCode::kGood : SectorTestCode::kFailed);
  RecordSectorTests(session, at,
                    std::span<const SectorTestCode>(tests).first(static_cast<std::size_t>(count)));
}

namespace {

// Every sector of the cluster sector n belongs to takes the area and entry given, and is
// redrawn. Sectors outside the clusters of the map's layout are left alone.
void SetCluster(Session& session, int n, SectorAreaCode areaCode, int entry) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  const disk::Layout& l = *s.DiskLayout;
  const int cluster = l.ClusterOfSector(n);
  const int first = l.FirstSectorOfCluster(cluster);
  for (int m = first; m < first + l.sectorsPerCluster; ++m) {
    s.SectorArea[m] = areaCode;
    s.SectorFat[m] = entry;
    DrawChangedArea(session, geometry.PositionOfSector(m));
  }
  s.FatChanged = true;
}

// True when sector n lies in a cluster of the map's layout (never on a disk without one).
bool InCluster(const SharedState& s, int n) {
  return s.DiskLayout && s.DiskLayout->ClusterOfSector(n) != 0;
}

}  // namespace

void MarkTransferBad(Session& session, disk::DiskPosition at, int count) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  for (int i = 0; i < count; ++i) {
    const int n = geometry.SectorNumberAt(at) + i;
    // A cluster is free only when all its sectors are (they share its entry).
    if (s.SectorArea[n] != SectorAreaCode::kFree || !InCluster(s, n)) continue;
    SetCluster(session, n, SectorAreaCode::kMarkedBad, kFatBadMark);
  }
}

void MarkTransferGood(Session& session, disk::DiskPosition at, int count) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  for (int i = 0; i < count; ++i) {
    const int n = geometry.SectorNumberAt(at) + i;
    if (s.SectorArea[n] != SectorAreaCode::kMarkedBad || !InCluster(s, n)) continue;
    SetCluster(session, n, SectorAreaCode::kFree, 0);
  }
}

const char* const kFatUnreadableText =
    "Can't read disk File Allocation Table.\r\nSector marks will not be saved on this disk.";

const char* const kNoFat12Text =
    "This disk has no FAT12 file system that Sectorix knows.\r\nEvery sector is treated as data; "
    "none will be marked bad.";

void LoadDiskFat(Session& session) {
  const bool wasFlagged = session.engine.FatUnreadable;
  const bool readGood = LoadFatAndClassify(session);
  session.engine.FatUnreadable = !readGood;
  if (!readGood && !wasFlagged) ShowWarning(session, kFatUnreadableText);
  if (session.state.DiskLayout) {
    session.engine.NoFatNoticeShown = false;
  } else if (!session.engine.NoFatNoticeShown) {
    session.engine.NoFatNoticeShown = true;
    ShowWarning(session, std::string(kNoFat12Text) + "\r\n" +
                             disk::NoLayoutNote(session.state.NoLayoutReason));
  }
}

void NoteDataAreaCleared(Session& session) {
  session.engine.FatUnreadable = false;
  session.engine.EntriesReach.reset();
  NoteFatCopiesReplaced(session);
}

void ForgetHeldAfterDiskChange(Session& session) {
  if (session.engine.ChangeSinceHeldChecked) session.state.SectorHeld.fill(false);
  session.engine.ChangeSinceHeldChecked = false;
}

void ReloadDisk(Session& session) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  disk::ResetDrive(session.io);
  s.SectorHeld.fill(false);
  session.engine.ChangeSinceHeldChecked = false;
  LoadDiskFat(session);
  // Sides a load could not write stay recorded bad, so the rebuilt map does not look clean.
  for (const auto& [track, head] : session.engine.SidesNotWritten)
    for (int sector = 1; sector <= geometry.sectorsPerSide; ++sector)
      s.SectorTest[geometry.SectorNumberAt(track, head, sector)] = SectorTestCode::kFailed;
  session.engine.SidesNotWritten.clear();
  session.engine.Draw().RedrawSectorMap();
}

const char* const kDiskChangedMarksText =
    "The disk in the drive was changed.\r\nSector marks will not be saved on this disk.";

void WriteFatIfChanged(Session& session) {
  SharedState& s = session.state;
  if (!s.FatChanged || session.engine.FatUnreadable) return;
  // Copies that disagree are never written over: which of them holds the files is not known.
  if (!FatCopiesAllowWrite(session)) {
    s.FatChanged = false;
    return;
  }
  // After a disk change the map's FAT may belong to another disk: written over this one, it
  // would take its files away. It is written only when this disk's FAT is the map's but for
  // the marks.
  if (session.engine.ChangeSinceFatLoad &&
      !disk::DiskFatDiffersOnlyByMarks(session.io, session.state)) {
    ShowWarning(session, kDiskChangedMarksText);
  } else {
    WriteFat(session, true);
  }
  s.FatChanged = false;
}

}  // namespace sx::engine
