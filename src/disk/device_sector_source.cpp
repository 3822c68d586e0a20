/*
 * Serves sectors through a cache in which conditions_ decides whether a sector is fetched, copied
 * from cache_ or refused without asking the drive again.
 */
#include "disk/device_sector_source.h"

#include "disk/bios.h"

namespace sx::disk {

DeviceSectorSource::DeviceSectorSource(Device& device, DeviceClock& clock)
    : device_(device),
      clock_(clock),
      conditions_(device.DiskGeometry(), SectorCondition::kNotRead),
      cache_(std::size_t(device.DiskGeometry().Sectors())) {}

DeviceSectorSource::DeviceSectorSource(DiskIo& io) : DeviceSectorSource(io.device, io.clock) {
  onDiskChange_ = io.onDiskChange;
}

std::optional<SectorBytes> DeviceSectorSource::Sector(int sectorNumber) {
  if (!device_.DiskGeometry().HoldsSector(sectorNumber)) return std::nullopt;
  SectorCondition& condition = conditions_[sectorNumber];
  // The cache counts from 0, so sector 1 lies at index 0; the request reads straight into this
  // slot.
  SectorBytes& bytes = cache_[sectorNumber - 1];
  if (condition == SectorCondition::kNotRead) {
    const DiskPosition at = device_.DiskGeometry().PositionOfSector(sectorNumber);
    auto read = [&] {
      return device_.Request(clock_, bios::kRead, 0, 1, at.track, at.head, at.sector, bytes);
    };
    Status result = read();
    // A disk change is news about the drive, not about this sector: read it again once.
    if (result == Status::kDiskChanged) {
      if (onDiskChange_) onDiskChange_();
      result = read();
    }
    // A second disk change in a row also ends as kUnreadable, and the sector is not tried again,
    // since only kNotRead leads to a request.
    condition = result == Status::kOk ? SectorCondition::kRead : SectorCondition::kUnreadable;
    if (result != Status::kOk) lastFailure_ = result;
  }
  if (condition != SectorCondition::kRead) return std::nullopt;
  return bytes;
}

}  // namespace sx::disk
