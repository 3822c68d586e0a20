/*
 * Hands disk requests to the attached backend and reduces each outcome to one Status. A newly
 * attached backend is not opened, so Open must succeed before a request can get through. On the
 * volume path Request turns track, head and sector into a byte range for ReadBytes or WriteBytes;
 * on the BIOS path it passes the position on as it is. Each call replaces lastReadStop_, so a
 * caller must fetch it before making another request.
 */
#include "disk/device.h"

#include "disk/backends/sim_drive.h"
#include "disk/layout.h"

namespace sx::disk {

Device::Device() = default;
Device::~Device() = default;

// Close runs while the old backend is still held, because the assignment destroys it. A null
// backend is accepted: the path falls back to Bios and requests fail until another is attached.
void Device::Attach(std::unique_ptr<Backend> backend) {
  Close();
  backend_ = std::move(backend);
  path_ = backend_ ? backend_->Path() : DevicePath::Bios;
}

SimulatedDrive* Device::Simulated() const {
  return backend_ ? backend_->Simulation() : nullptr;
}

bool Device::Open() {
  // OpenDevice overwrites the handle: whatever was open is closed first, so at most one is held.
  Close();
  open_ = backend_ && backend_->Open();
  return open_;
}

void Device::Close() {
  // open_ is cleared even if the backend is already closed, so the two cannot disagree afterwards.
  if (backend_ && backend_->IsOpen()) backend_->Close();
  open_ = false;
}

Status Device::Failure(int operation) const {
  return path_ == DevicePath::Volume ? Status::kVolumeFailure : DeadCallStatus(operation);
}

Status Device::Request(DeviceClock& clock, int operation, int drive, int count, int track, int head,
                       int sector, std::span<std::uint8_t> buffer) {
  // The volume path has no reset and no seek: nothing is done, nothing traced, nothing charged.
  const bool volume = path_ == DevicePath::Volume;
  // Cleared before the early return, so that a skipped reset or seek does not leave an older
  // read's stop in place.
  lastReadStop_ = ReadStop::NotKnown();
  if (volume && (operation == bios::kReset || operation == bios::kSeek)) return Status::kOk;

  // The tick is taken before the backend runs, so the line carries the start of the request; its
  // status is filled in at the end.
  TraceLine line{clock.TickCount(), operation, count, track, head, sector, Status::kOk};
  // Kept from before the request: a backend that closes while serving it is still charged for the
  // time.
  const bool reachable = Reachable();
  Status result;
  if (!reachable) {
    result = Failure(operation);
  } else if (volume) {
    const Geometry& geometry = DiskGeometry();
    const std::int64_t offset = geometry.BlockIndexAt(track, head, sector) * geometry.sectorBytes;
    // A negative count becomes length 0, which is refused below; cast directly it would turn into
    // a huge size.
    const std::size_t length =
        static_cast<std::size_t>(count > 0 ? count : 0) * std::size_t(geometry.sectorBytes);
    if (operation != bios::kRead && operation != bios::kWrite && operation != bios::kVerify) {
      result = Status::kVolumeFailure;
    } else if (offset < 0 || length == 0 || length > buffer.size()) {
      result = Status::kVolumeFailure;
    } else if (operation == bios::kWrite && backend_->WriteProtected()) {
      // A file or device opened read-only is a write-protected disk, as on the BIOS path.
      result = Status::kWriteProtected;
    } else {
      // Verify also goes through ReadBytes, so it needs a buffer as large as the transfer and
      // overwrites it.
      const long long done = operation == bios::kWrite
                                 ? backend_->WriteBytes(offset, buffer.first(length))
                                 : backend_->ReadBytes(offset, buffer.first(length));
      // A partial transfer fails as a whole. With 512-byte sectors, 1300 of 2048 bytes read gives
      // kVolumeFailure and a stop after 2 good sectors.
      result = done == static_cast<long long>(length) ? Status::kOk : Status::kVolumeFailure;
      // A short read stops where the medium failed: its whole sectors came through.
      if (operation == bios::kRead && result != Status::kOk && done >= 0)
        lastReadStop_ = ReadStop::At(static_cast<int>(done / geometry.sectorBytes));
    }
  } else {
    // The sector comes before the head here, unlike in this method's own parameters.
    BiosRequest request{operation, count, track, sector, head, drive};
    result = backend_->Request(request, buffer);
    if (operation == bios::kRead && result != Status::kOk) lastReadStop_ = backend_->LastReadStop();
  }
  // A stop at or past the end of the transfer names no failing sector in it.
  if (lastReadStop_.GoodSectors() >= count) lastReadStop_ = ReadStop::NotKnown();
  // A backend that models time is left out of the flat charge, and so is a request that never
  // reached one.
  if (reachable && !backend_->ModelsTime()) clock.NoteRealDeviceRequest();
  line.status = result;
  trace.Write(line);
  return result;
}

Status Device::Format(DeviceClock& clock, int drive, int track, int head,
                      std::span<const std::uint8_t> addressFields) {
  lastReadStop_ = ReadStop::NotKnown();
  // A format covers a whole side, so the trace shows the sectors per side as its count and 0 as
  // its sector.
  TraceLine line{clock.TickCount(), bios::kFormat, DiskGeometry().sectorsPerSide, track, head, 0,
                 Status::kOk};
  const bool reachable = Reachable();
  Status result;
  if (!reachable) {
    result = Failure(bios::kFormat);
  } else {
    result = backend_->FormatSide(drive, track, head, addressFields);
  }
  if (reachable && !backend_->ModelsTime()) clock.NoteRealDeviceRequest();
  line.status = result;
  trace.Write(line);
  return result;
}

std::string Device::DiskEvent(const std::string& action, const std::string& file) {
  SimulatedDrive* sim = Simulated();
  // Also the answer when no backend is attached.
  if (!sim) return "the drive is not simulated";
  if (action == "eject") {
    sim->Eject();
  } else if (action == "insert") {
    sim->Insert();
  } else if (action == "change") {
    return sim->ChangeDisk(file);
  } else if (action == "protect") {
    sim->Protect();
  } else if (action == "unprotect") {
    sim->Unprotect();
  } else {
    return "unknown disk event \"" + action + "\"";
  }
  return {};
}

std::string Device::Finish() {
  // Closing keeps the backend attached, so the simulated drive can still be found for the
  // write-back.
  Close();
  if (SimulatedDrive* sim = Simulated()) return sim->WriteBack();
  return {};
}

}  // namespace sx::disk
