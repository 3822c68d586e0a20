#include "engine/kept_marks.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "disk/bios.h"
#include "disk/fat.h"
#include "disk/layout.h"
#include "disk/sector_io.h"
#include "engine/fat_access.h"
#include "engine/messages.h"
#include "engine/session.h"

namespace sx::engine {

namespace {

// A FAT12 table starts with the media byte (0xF0..0xFF) and two 0xFF bytes; anything else is
// not a FAT, and its "marks" would be noise.
bool LooksLikeFat(std::span<const std::uint8_t> table) {
  return table.size() >= 3 && table[0] >= 0xF0 && table[1] == 0xFF && table[2] == 0xFF;
}

// The 12-bit entry of `cluster` in a FAT12 table; 0 beyond the table.
int Fat12Entry(std::span<const std::uint8_t> table, int cluster) {
  const std::size_t at = static_cast<std::size_t>(cluster) * 3 / 2;
  if (at + 1 >= table.size()) return 0;
  const int pair = table[at] | table[at + 1] << 8;
  return cluster % 2 ? pair >> 4 : pair & 0x0FFF;
}

// The layout the disk's boot sector declares; the program's own when it declares none or cannot
// be read.
disk::Layout DiskLayout(Session& session) {
  const disk::Geometry& geometry = session.io.geometry;
  auto& buffer = session.state.SectorBuffer;
  Status result = disk::SectorIo(session.io, disk::Op::kRead, {0, 0, 1}, 1);
  // A change the drive reports once: the disk now in it is the one to read.
  if (result == disk::Status::kDiskChanged)
    result = disk::SectorIo(session.io, disk::Op::kRead, {0, 0, 1}, 1);
  if (result != disk::Status::kOk) return disk::kStandardLayout;
  const std::optional<disk::Layout> layout =
      disk::ReadLayout(std::span<const std::uint8_t>(buffer).first(geometry.sectorBytes), geometry);
  return layout.value_or(disk::kStandardLayout);
}

// The first FAT of a layout other than the program's own, sector by sector, a failed sector
// taken from the next copy. False when a sector failed in every copy.
bool ReadOtherLayoutFat(Session& session, const disk::Layout& layout,
                        std::vector<std::uint8_t>& table) {
  const disk::Geometry& geometry = session.io.geometry;
  auto& buffer = session.state.SectorBuffer;
  table.assign(static_cast<std::size_t>(layout.FatBytes()), 0);
  for (int i = 0; i < layout.sectorsPerFat; ++i) {
    bool read = false;
    for (int copy = 0; copy < layout.fatCount && !read; ++copy) {
      const disk::DiskPosition at = geometry.PositionOfSector(layout.FirstFatSector(copy) + i);
      read = disk::SectorIo(session.io, disk::Op::kRead, at, 1) == disk::Status::kOk;
    }
    if (!read) return false;
    std::copy_n(buffer.begin(), geometry.sectorBytes, table.begin() + i * geometry.sectorBytes);
  }
  return true;
}

// The first FAT of the disk in the drive and the layout its clusters follow; `differing`, the
// clusters whose entries its copies hold otherwise but for bad marks.
bool ReadDiskFat(Session& session, disk::Layout& layout, std::vector<std::uint8_t>& table,
                 std::vector<int>& differing) {
  layout = DiskLayout(session);
  if (layout != disk::kStandardLayout) {
    if (!ReadOtherLayoutFat(session, layout, table)) return false;
    std::vector<disk::FatCopy> copies;
    for (int copy = 0; copy < layout.fatCount; ++copy)
      copies.push_back(disk::ReadFatCopyFromDisk(session.io, layout, copy));
    differing = disk::DifferingClusters(layout, copies);
    return true;
  }
  session.state.DiskLayout = layout;  // ReadFatSectors reads in the map's layout
  if (!ReadFatSectors(session, &differing)) return false;
  const auto& buffer = session.state.SectorBuffer;
  table.assign(buffer.begin(), buffer.begin() + disk::kFatBytes);
  return true;
}

}  // namespace

const char* const kMarksNotKeptText =
    "Can't read disk File Allocation Table.\r\nBad marks will not be kept.";

bool TakeDiskBadMarks(Session& session) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  disk::Layout layout;
  std::vector<std::uint8_t> table;
  std::vector<int> differing;
  disk::OpenDevice(session.io);
  const bool read = ReadDiskFat(session, layout, table, differing) && LooksLikeFat(table);
  disk::CloseDevice(session.io);
  ResetSectorMap(session);
  if (!read) {
    ShowWarning(session, kMarksNotKeptText);
    return false;
  }
  // Copies that disagree say nothing sure of a cluster: one copy's bad mark may be a cluster
  // the other chains into a file.
  if (!differing.empty()) {
    ShowWarning(session, kFatCopiesDifferText);
    return false;
  }
  // Each bad cluster marks the sectors it covers on this disk; those that the new file system's
  // own area takes are dropped.
  for (int cluster = 2; cluster <= layout.LastCluster(); ++cluster) {
    const int entry = Fat12Entry(table, cluster);
    if (disk::AreaFromEntry(entry) != SectorAreaCode::kMarkedBad) continue;
    const int first = layout.FirstSectorOfCluster(cluster);
    for (int n = first; n < first + layout.sectorsPerCluster; ++n) {
      if (n < kFirstData || n > geometry.Sectors()) continue;
      s.SectorArea[n] = SectorAreaCode::kMarkedBad;
      s.SectorFat[n] = entry;
    }
  }
  return true;
}

}  // namespace sx::engine
