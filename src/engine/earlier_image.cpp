#include "engine/earlier_image.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "disk/bios.h"
#include "disk/layout.h"
#include "disk/map_file.h"
#include "disk/same_disk.h"
#include "disk/sector_io.h"
#include "disk/sector_source.h"
#include "disk/whole_image.h"
#include "engine/messages.h"
#include "engine/session.h"

namespace sx::engine {

namespace {

// The disk in the drive: a held sector from the memory copy (this disk's), any other read one
// a request through the transfer buffer; a sector that does not read is not available (and is
// not compared).
class DriveSectors final : public disk::SectorSource {
 public:
  explicit DriveSectors(Session& session) : session_(session) {}
  std::optional<disk::SectorBytes> Sector(int n) override {
    const disk::Geometry& geometry = session_.io.geometry;
    if (!geometry.HoldsSector(n)) return std::nullopt;
    disk::SectorBytes bytes{};
    if (session_.state.SectorHeld[n]) {
      const std::span<const std::uint8_t> held = std::as_const(session_.state).MemoryImage(n);
      std::copy(held.begin(), held.end(), bytes.begin());
      return bytes;
    }
    const disk::DiskPosition at = geometry.PositionOfSector(n);
    if (disk::SectorIo(session_.io, disk::Op::kRead, at, 1) != Status::kOk) return std::nullopt;
    std::copy_n(session_.state.SectorBuffer.begin(), geometry.sectorBytes, bytes.begin());
    return bytes;
  }

 private:
  Session& session_;
};

}  // namespace

std::string AnotherDiskText(const std::string& target) {
  return target + " holds an image of another disk." + kLineBreak + "Replace it?";
}

bool TakeEarlierImage(Session& session, const std::string& target) {
  const disk::Geometry& geometry = session.io.geometry;
  const std::optional<std::vector<std::uint8_t>> file = disk::ReadImageFileBytes(target);
  const std::optional<disk::WholeImage> image = file ? disk::SavedImageOf(*file) : std::nullopt;
  if (!image) return true;
  // Without a usable map file the image's sectors are compared all the same, but only a map
  // file makes them held: it alone says which of them were read.
  const disk::MapFileContents map = disk::ReadMapOf(*image, disk::MapFilePath(target));
  if (disk::CountStates(map.states).read == 0) return true;
  disk::OpenDevice(session.io);
  DriveSectors drive(session);
  const bool another = !disk::DiskDifference(image->bytes, map.states, target, drive).empty();
  disk::CloseDevice(session.io);
  if (another)
    return AskWarning(session, AnotherDiskText(target), MessageButtons::YesNo) ==
           MessageResult::Yes;
  if (map.result != disk::MapRead::kRead) return true;
  SharedState& s = session.state;
  for (int n = 1; n <= geometry.Sectors(); ++n) {
    if (map.states[n] != disk::SectorState::kRead) continue;
    std::copy_n(image->bytes.begin() + static_cast<std::ptrdiff_t>(n - 1) * geometry.sectorBytes,
                geometry.sectorBytes, s.MemoryImage(n).begin());
    s.SectorHeld[n] = true;
  }
  return true;
}

}  // namespace sx::engine
