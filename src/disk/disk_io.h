#pragma once
// The disk context: what the disk layer's procedures work with, and nothing more — the drive,
// the clock its requests take time on and the one buffer every transfer goes through — and how
// the layer tells its owner that a request met a disk change (status 6) or a write-protected
// disk (status 3). The program (or a test) owns one; the engine's session listens to it.
#include <cstdint>
#include <functional>
#include <span>

#include "disk/device.h"
#include "disk/device_clock.h"
#include "disk/geometry.h"

namespace sx::disk {

struct DiskIo {
  Device& device;
  DeviceClock& clock;
  std::span<std::uint8_t> buffer;  // the SectorBuffer
  // The geometry of the disk in the drive; every position and sector number the layer takes
  // or gives is on it. OpenDevice takes it over from the device each time the device opens.
  Geometry geometry;
  // Called whenever a request or a track format answers 6 (disk changed).
  std::function<void()> onDiskChange;
  // Called whenever a write or a track format that reached the drive answers 3 (write
  // protected).
  std::function<void()> onWriteProtected;
  // Called after every read that succeeded: its first sector number, its count and
  // the bytes read.
  std::function<void(int first, int count, std::span<const std::uint8_t> bytes)> onGoodRead;
  // Called after every read that reached the disk and failed on the medium: its first sector
  // number and its count.
  std::function<void(int first, int count)> onFailedRead;
  // Called when an open found a disk of another geometry than `geometry` had, after it is set.
  std::function<void()> onNewGeometry;
};

}  // namespace sx::disk
