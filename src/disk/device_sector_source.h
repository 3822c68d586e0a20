#pragma once
// A SectorSource that reads from the drive: each sector once, one sector a request, no retries
// (but a read that reports a disk change is made again once).
// Remembers what each read gave, so the caller can report which sectors failed.
#include <functional>

#include "disk/device.h"
#include "disk/disk_io.h"
#include "disk/sector_source.h"

namespace sx::disk {

class DeviceSectorSource final : public SectorSource {
 public:
  DeviceSectorSource(Device& device, DeviceClock& clock);
  // Through the disk context's drive and clock, telling its listener of a disk change met.
  explicit DeviceSectorSource(DiskIo& io);
  std::optional<SectorBytes> Sector(int sectorNumber) override;

  // kRead / kUnreadable for the sectors read so far, kNotRead for the others.
  const SectorConditions& Conditions() const { return conditions_; }
  // Status of the last failed read (Status::kOk when none failed).
  Status LastFailure() const { return lastFailure_; }

 private:
  Device& device_;
  DeviceClock& clock_;
  std::function<void()> onDiskChange_;
  SectorConditions conditions_;
  std::vector<SectorBytes> cache_;
  Status lastFailure_ = Status::kOk;
};

}  // namespace sx::disk
