#pragma once
// The one interface every drive backend implements: LinuxFloppy, UsbFloppy and SimulatedDrive
// answer BIOS disk-service requests (the BIOS path), Volume moves byte ranges (the volume path).
// The disk layer (disk::Device) is the only caller: it checks the open state, writes the trace
// line and charges the time of real devices, so a backend only talks to its device.
#include <cstdint>
#include <span>
#include <string>

#include "disk/bios.h"
#include "disk/read_stop.h"

namespace sx::disk {

class SimulatedDrive;

enum class DevicePath { Bios, Volume };

// One BIOS disk-service request as its registers carry it.
struct BiosRequest {
  int function = 0;  // AH: bios::kReset, kRead, kWrite, kVerify or kSeek (formats: FormatSide)
  int count = 0;     // AL: number of sectors
  int track = 0;     // CH
  int sector = 0;    // CL: first sector, 1-based
  int head = 0;      // DH
  int drive = 0;     // DL: always 0 (drive A:)
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Which SectorIo path drives this backend (fixed for its lifetime).
  virtual DevicePath Path() const = 0;
  // What the backend talks to, for messages ("/dev/fd0", "simulated drive").
  virtual std::string Name() const = 0;

  // Opens the device; false when it cannot be opened (LastError says why). Opening an open
  // backend closes it first.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual std::string LastError() const { return {}; }

  // BIOS path: one request of function 0, 2, 3, 4 or 0Ch. `buffer` is the transfer buffer; a
  // read fills it sector by sector from byte 0 up to the first failing sector (that one and the
  // rest keep their contents, unless LastReadStop says the failing one's bytes as read came
  // through), a write takes the first count sectors' bytes, a verify, a reset and a seek (the
  // head away from the request's track and back) move no data. Returns the status byte
  // (Status::kOk on success). Called only while open.
  virtual Status Request(const BiosRequest& request, std::span<std::uint8_t> buffer) {
    (void)buffer;
    return DeadCallStatus(
        request.function);  // a device that takes no BIOS requests fails them like a dead call
  }
  // BIOS path: after a read Request that failed, how many of its leading sectors came through
  // whole into the buffer before the failing one, when the device named that sector; not known
  // after every other request (a success, a refusal before any sector, a write, a verify).
  virtual ReadStop LastReadStop() const { return ReadStop::NotKnown(); }

  // Volume path: reads or writes data.size() bytes at the byte offset. A write holds a lock on
  // exactly that byte range and is flushed to the medium before it returns (a failed flush is a
  // failed write). Returns the bytes transferred; fewer than asked, or -1, is a failure.
  // Called only while open.
  virtual long long ReadBytes(std::int64_t offset, std::span<std::uint8_t> data) {
    (void)offset;
    (void)data;
    return -1;
  }
  virtual long long WriteBytes(std::int64_t offset, std::span<const std::uint8_t> data) {
    (void)offset;
    (void)data;
    return -1;
  }

  // Formats one track side with the side's address fields (C, H, R, N), one for each sector,
  // AddressFieldBytes bytes. Returns the status byte. Called only while open.
  virtual Status FormatSide(int drive, int track, int head,
                            std::span<const std::uint8_t> addressFields) = 0;
  // False when this device has no track format at all (FormatSide then fails with
  // Status::kResetFailed).
  virtual bool CanFormatTracks() const = 0;

  // Queries without a device request (no trace line): the drive's disk-change line and the
  // write protection of the disk in it, as far as the device can tell.
  virtual bool DiskChangeLine() { return false; }
  virtual bool WriteProtected() { return false; }

  // True when the backend charges its own modelled time through DeviceClock::SpendDeviceTime;
  // for every other backend the disk layer calls DeviceClock::NoteRealDeviceRequest once per
  // request that reached it.
  virtual bool ModelsTime() const { return false; }

  // The geometry of the disk the backend found, which its requests are on. A backend finds it
  // when it is made or opened (an image by its size, a drive by what its disk answers) and
  // holds it in geometry_; the disk context takes it over each time the device opens.
  const Geometry& DiskGeometry() const { return geometry_; }
  // How the backend came by that geometry: read off the disk in the drive (a real drive finds
  // it when the device opens), told by the drive for a blank medium, or taken for want of
  // either (nothing on the disk could be read, or the backend never looks).
  enum class GeometrySource { kFound, kMedium, kTaken };
  GeometrySource DiskGeometrySource() const { return geometrySource_; }
  // Has the requests and formats take another geometry from now on, for a disk whose own cannot
  // be found or is to change (a disk formatted at a chosen size): a real drive's every later
  // open takes it instead of looking at the disk. False, and nothing changes, when this drive
  // cannot hold a disk of that geometry.
  virtual bool UseGeometry(const Geometry& geometry) { return geometry == geometry_; }
  // The disk a backend takes until it has found another: the 3.5-inch 1.44 MB one.
  static constexpr const Geometry& kTakenGeometry = kGeometry1440;

  // The simulated drive behind this backend (itself, or the one a simulated USB drive plays),
  // for the script's disk events and the write-back at exit; nullptr for real devices.
  virtual SimulatedDrive* Simulation() { return nullptr; }

 protected:
  Geometry geometry_ = kTakenGeometry;
  GeometrySource geometrySource_ = GeometrySource::kTaken;
};

}  // namespace sx::disk
