#include "engine/image_end_cut.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "disk/bios.h"
#include "disk/chain_cut.h"
#include "disk/sector_io.h"
#include "disk/sector_source.h"
#include "engine/session.h"

namespace sx::engine {
namespace {

// What the load put onto the disk: the image file's sectors, then zeros to the end of track 0
// (written whole by a load, zeros where the image ends inside it); beyond, nothing the loaded
// disk knows of.
class LoadedSectorSource final : public disk::SectorSource {
 public:
  LoadedSectorSource(const disk::ImageFile& file, int imageSectors, int zeroFilledThrough)
      : file_(file), imageSectors_(imageSectors), zeroFilledThrough_(zeroFilledThrough) {}

  std::optional<disk::SectorBytes> Sector(int n) override {
    disk::SectorBytes bytes{};
    if (n >= 1 && n <= imageSectors_) {
      if (!file_.ReadImageSectorAt(bytes, n)) return std::nullopt;
      return bytes;
    }
    if (n > imageSectors_ && n <= zeroFilledThrough_) return bytes;
    return std::nullopt;
  }

 private:
  const disk::ImageFile& file_;
  int imageSectors_;
  int zeroFilledThrough_;
};

}  // namespace

void CutChainsAtImageEnd(Session& session, const disk::ImageFile& file, int imageSectors) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  if (!s.DiskLayout || imageSectors >= geometry.Sectors()) return;
  const disk::Layout& layout = *s.DiskLayout;
  LoadedSectorSource source(file, imageSectors, geometry.SectorsPerTrack());
  const disk::ChainCut cut = disk::CutChainsBeyond(layout, source, imageSectors);
  for (const auto& [n, bytes] : cut.directorySectors) {
    std::copy(bytes.begin(), bytes.end(), s.SectorBuffer.begin());
    const disk::DiskPosition at = geometry.PositionOfSector(n);
    const Status result = disk::SectorIo(session.io, disk::Op::kWrite, at, 1);
    // The disk now in the drive is another one, or it refuses every write: none of this goes
    // onto it.
    if (disk::EndsWriting(result)) return;
    auto& notWritten = session.engine.SidesNotWritten;
    const std::pair<int, int> side{at.track, at.head};
    if (result != Status::kOk &&
        std::find(notWritten.begin(), notWritten.end(), side) == notWritten.end())
      notWritten.push_back(side);
    if (s.SectorHeld[n]) std::copy(bytes.begin(), bytes.end(), s.MemoryImage(n).begin());
  }
  for (const disk::ClusterEntry& change : cut.fatEntries) {
    const int first = layout.FirstSectorOfCluster(change.cluster);
    for (int m = first; m < first + layout.sectorsPerCluster; ++m) {
      // A freed cluster keeps the bad mark this disk has there.
      const bool keepsBadMark = change.entry == 0 && s.SectorArea[m] == SectorAreaCode::kMarkedBad;
      s.SectorFat[m] = keepsBadMark ? kFatBadMark : change.entry;
    }
  }
}

}  // namespace sx::engine
