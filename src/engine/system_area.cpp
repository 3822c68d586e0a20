#include "engine/system_area.h"

#include <algorithm>

#include "disk/bios.h"
#include "disk/boot_sector.h"
#include "disk/fat.h"
#include "disk/root_directory.h"
#include "disk/sector_io.h"
#include "engine/change_watch.h"
#include "engine/fat_access.h"
#include "engine/session.h"

namespace sx::engine {

namespace {
// Sector 19 and the root directory's sectors 20..33 on head 1, cleared by the format of side 1.
constexpr int kHead1ZeroBytes = 3584;
constexpr int kRootRunLength = 7;
}  // namespace

Status FormatTrack(Session& session, int track, int head, bool keepBad) {
  using namespace disk;
  auto& buffer = session.io.buffer;
  WriteAddressFields(buffer, session.io.geometry, track, head);
  const Status result = FormatRequest(session.io, track, head);
  if (result != Status::kOk) SectorIo(session.io, disk::Op::kReset, {0, 0, 0}, 0);
  // A drive that has just refused the track format as such (not a failing side) formatted
  // nothing: no system area goes over the disk it holds.
  const Backend* backend = session.io.device.GetBackend();
  if (result != Status::kOk && backend && !backend->CanFormatTracks()) return result;
  // A format answered 6 did not reach the disk, and the disk now in the drive is another one:
  // no system area goes over it; a write-protected disk refuses it all. The same holds after
  // any write below answers 6 or 3.
  if (EndsWriting(result)) return result;
  const ChangeWatch watch(session.engine);
  const ProtectWatch protect(session.engine);
  const auto writingEnded = [&] { return watch.Seen() || protect.Seen(); };
  if (track == 0 && head == 0) {
    WriteBootSector(session.io, session.state.VolumeLabel);
    if (writingEnded()) return result;
    std::fill_n(buffer.begin(), kFatBytes, 0);
    ClearDataArea(session.state, keepBad);
    session.engine.FatUnreadable = false;  // the map is now the disk's new, empty FAT
    NoteFatCopiesReplaced(session);
    if (!WriteFatCopies(session.io, session.state, false) && !writingEnded())
      ShowFatWriteError(session);
  } else if (track == 0 && head == 1) {
    std::fill_n(buffer.begin(), kHead1ZeroBytes, 0);
    SectorIo(session.io, disk::Op::kWrite, {0, 1, 1}, 1);
    // The root directory's first sector names the volume when it has a label.
    if (session.state.VolumeLabel != kNoVolumeLabel)
      PutVolumeLabelEntry(std::span(buffer).first(kLabelEntryBytes), session.state.VolumeLabel);
    if (!writingEnded()) SectorIo(session.io, disk::Op::kWrite, {0, 1, 2}, kRootRunLength);
    std::fill_n(buffer.begin(), kLabelEntryBytes, 0);
    if (!writingEnded()) SectorIo(session.io, disk::Op::kWrite, {0, 1, 9}, kRootRunLength);
  }
  return result;
}

bool PrepareOverwrite(Session& session, int track, int head, int sector, int count, bool keepBad) {
  const disk::Geometry& geometry = session.io.geometry;
  auto& buffer = session.io.buffer;
  std::fill_n(buffer.begin(), geometry.SideBytes(), disk::kFormatFiller);
  const int first = geometry.SectorNumberAt(track, head, sector);
  const int last = first + count - 1;
  if (first <= kLastRoot && last >= kFirstFat1) {
    disk::ClearDataArea(session.state, keepBad);
    session.engine.FatUnreadable = false;
    NoteFatCopiesReplaced(session);
    const ProtectWatch protect(session.engine);
    // A write-protected disk refused the FAT (WriteFat said so): nothing more is written.
    if (!WriteFat(session, true) && protect.Seen()) return false;
    // No directory entry may point at the clusters the empty FAT has just freed.
    disk::ClearRootDirectory(session.io);
    std::fill_n(buffer.begin(), geometry.SideBytes(), 0);
  }
  if (first == kBootSector) {
    const disk::BootSector boot = disk::BuildBootSector(session.io);
    std::copy(boot.begin(), boot.end(), buffer.begin());
  }
  return true;
}

}  // namespace sx::engine
