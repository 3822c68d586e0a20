#pragma once
// The drive as the program holds it: the backend chosen at start-up, the path in force
// (BIOS or volume), whether the device is open, and the trace. The program owns one.
// Every device request of every backend passes through Device::Request / Device::Format, which
// refuse requests on a closed or failed device with the path's failure status, write the trace
// line and charge the flat time of real devices.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "disk/backends/backend.h"
#include "disk/device_clock.h"
#include "disk/read_stop.h"
#include "disk/trace.h"

namespace sx::disk {

class SimulatedDrive;

class Device {
 public:
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Installs the backend chosen at start-up; the path in force follows its path.
  void Attach(std::unique_ptr<Backend> backend);
  Backend* GetBackend() const { return backend_.get(); }
  // The simulated drive behind this device, or nullptr.
  SimulatedDrive* Simulated() const;

  // The path in force: BIOS status bytes or the volume path's byte ranges. Set by Attach.
  DevicePath Path() const { return path_; }
  // The geometry of the disk the backend's requests are on (without a backend, the one every
  // backend takes).
  const Geometry& DiskGeometry() const {
    return backend_ ? backend_->DiskGeometry() : Backend::kTakenGeometry;
  }

  // OpenDevice / CloseDevice. Open is false when the backend could not be opened; requests
  // then fail until the next successful Open.
  bool Open();
  void Close();
  bool IsOpen() const { return open_; }
  // Whether a request would reach the backend (open, and the backend open too); one that does
  // not fails with the path's failure status.
  bool Reachable() const { return open_ && backend_ && backend_->IsOpen(); }

  // One SectorIo request (operation 0, 2, 3 or 4) over `buffer`; returns the status.
  Status Request(DeviceClock& clock, int operation, int drive, int count, int track, int head,
                 int sector, std::span<std::uint8_t> buffer);
  // After the last Request or Format: for a read that failed, how many of its leading sectors
  // came through whole into the buffer before the failing one, as the backend tells it (the
  // volume path: its short read); not known after every other request. Changes no status,
  // trace line or time.
  ReadStop LastReadStop() const { return lastReadStop_; }
  // One track-side format request (function 05h) with the address fields in `addressFields`.
  Status Format(DeviceClock& clock, int drive, int track, int head,
                std::span<const std::uint8_t> addressFields);

  TraceWriter trace;

  // A scripted disk event for the simulated drive (eject, insert, change [FILE], protect,
  // unprotect). Returns an error text, empty on success.
  std::string DiskEvent(const std::string& action, const std::string& file);

  // The end of the program: a --sim drive writes its disk back to its image file. Returns an
  // error text, empty on success (or when there is nothing to write back).
  std::string Finish();

 private:
  Status Failure(int operation) const;  // status of a request the device cannot take
  std::unique_ptr<Backend> backend_;
  DevicePath path_ = DevicePath::Bios;
  bool open_ = false;
  ReadStop lastReadStop_ = ReadStop::NotKnown();
};

}  // namespace sx::disk
