#pragma once
// SimulatedDrive: a BIOS-path drive over an in-memory disk, with a fault plan and a time model.
// It behaves like a real drive: a read that meets a failing sector transfers the sectors before
// it and leaves the failing one and the rest untouched (a CRC error with `flips` hands over the
// failing one's bytes with bits flipped); a verify moves no data; a seek (0Ch) moves the head
// away and back; a write stops at
// the failing sector; a write-protected disk fails writes and formats with 0x03; no disk gives
// 0x80; a changed disk answers its next request with 6 once. Every request's time is charged
// through DeviceClock::SpendDeviceTime.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "disk/backends/backend.h"
#include "disk/backends/fault_plan.h"
#include "disk/backends/image_lock.h"
#include "disk/backends/sim_mechanics.h"
#include "disk/device_clock.h"

namespace sx::disk {

class SimulatedDrive final : public Backend {
 public:
  // A disk of the format its size is (disk_format.h: 720 KB, 1.44 MB, DMF, 2.88 MB); nullptr
  // when `bytes` has another size.
  static std::unique_ptr<SimulatedDrive> FromImageBytes(DeviceClock& clock,
                                                        std::vector<std::uint8_t> bytes);
  // A blank disk (all zero bytes), 1.44 MB unless another geometry is given.
  static std::unique_ptr<SimulatedDrive> Blank(DeviceClock& clock,
                                               const Geometry& geometry = kTakenGeometry);
  // --sim IMAGE: locks the image against a second instance and reads it; the disk is written
  // back to it by WriteBack (or at destruction). nullptr with `error` set when it cannot be
  // used (missing, locked, wrong size).
  static std::unique_ptr<SimulatedDrive> FromImageFile(DeviceClock& clock, const std::string& path,
                                                       std::string& error);
  ~SimulatedDrive() override;

  void SetFaultPlan(const FaultPlan& plan);

  // Disk events (the script's `disk ...` commands).
  void Eject();
  void Insert();
  // Puts another disk in (a raw image file), or the same one again when `file` is empty; the
  // change line is set. Returns an error text, empty on success.
  std::string ChangeDisk(const std::string& file);
  void Protect() { protect_ = true; }
  void Unprotect() { protect_ = false; }
  bool DiskPresent() const { return present_; }

  // The bytes of the disk in the drive (sector n at (n - 1) x 512).
  std::span<const std::uint8_t> Disk() const;
  std::span<std::uint8_t> MutableDisk();
  bool SideUnformatted(int track, int head) const;
  // A request that reaches the drive and touches no disk (a USB drive's TEST UNIT READY): no
  // disk answers 0x80, a pending change 6 (once), otherwise 0. It counts as a request.
  Status Probe();
  // A request that moves the head to `track` and reads nothing (a USB drive's SEEK): no disk
  // answers 0x80; a pending change stays for the next transfer. It counts as a request.
  Status SeekTo(int track);
  // Takes a pending change without a request (the kernel looking at a USB drive when its device
  // is opened); true when there was one.
  bool TakeChange();
  // Sectors the last read, write or verify moved (or checked) before it stopped.
  int LastTransferred() const { return lastTransferred_; }
  // Requests taken so far (every request counts, resets included).
  int RequestCount() const { return requests_; }
  const SimMechanics& Mechanics() const { return mechanics_; }

  // Writes the --sim disk back to its image file atomically (temporary file + rename) when it
  // was written to. Returns an error text, empty on success, when the drive has no image file or
  // when nothing changed.
  std::string WriteBack();

  // Backend.
  DevicePath Path() const override { return DevicePath::Bios; }
  std::string Name() const override { return "simulated drive"; }
  bool Open() override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  Status Request(const BiosRequest& request, std::span<std::uint8_t> buffer) override;
  // The drive knows where a read met its failing sector (a fault, an unformatted side, the end
  // of the disk): the sectors before it. A refusal before any sector is not known.
  ReadStop LastReadStop() const override { return lastReadStop_; }
  Status FormatSide(int drive, int track, int head,
                    std::span<const std::uint8_t> addressFields) override;
  bool CanFormatTracks() const override { return true; }
  bool DiskChangeLine() override { return changePending_; }
  // Protected by the script or the plan, or the --sim image (while in the drive) may only be
  // read by this user.
  bool WriteProtected() override { return protect_ || (readOnlyImage_ && !swapped_); }
  bool ModelsTime() const override { return true; }
  SimulatedDrive* Simulation() override { return this; }

 private:
  struct Medium {
    Geometry geometry;  // found from the bytes' size
    std::vector<std::uint8_t> bytes;
    std::set<int> unformattedSides;  // track * 2 + head
  };
  SimulatedDrive(DeviceClock& clock, const Geometry& geometry, std::vector<std::uint8_t> bytes);
  // The drive's geometry and the time model's sectors a side follow the disk in it.
  void FollowDisk();
  Medium& Current();
  const Medium& Current() const;
  // Counts the request, lets the disk turn for the time since the last one.
  void BeginRequest();
  // Charges the request's time.
  void EndRequest(double ms);
  // The answer before any sector is reached: no disk, a pending change (cleared), write
  // protection; Status::kOk to go on.
  Status Refusal(bool writes, double& ms);
  Status Transfer(const BiosRequest& request, std::span<std::uint8_t> buffer, double& ms);
  Status LayDownSide(int track, int head, std::span<const std::uint8_t> addressFields);
  // The status of one attempt on sector number n (counting weak attempts), 0 when it works.
  Status SectorAttempt(int n, int function);
  // Moves the head (the time model's seek), counting a return to a track for its off-track
  // sectors.
  double MoveHead(int track);
  // Function 0Ch: the head to track 0 (track 1 from track 0) and back to the request's track.
  Status SeekAwayAndBack(const BiosRequest& request, double& ms);
  // Puts sector n's bytes with `flips` bits flipped into `slot`, as a failed read of it hands
  // them over.
  void HandOverFlipped(int n, int flips, std::uint8_t* slot);

  DeviceClock& clock_;
  SimMechanics mechanics_{geometry_.sectorsPerSide};
  Medium simMedium_;                 // the disk of the image file (or generated)
  std::unique_ptr<Medium> swapped_;  // another disk put in by ChangeDisk(FILE)
  FaultPlan plan_;
  bool open_ = false;
  bool present_ = true;
  bool protect_ = false;
  bool changePending_ = false;
  int requests_ = 0;
  int lastTransferred_ = 0;
  ReadStop lastReadStop_ = ReadStop::NotKnown();
  std::map<int, int> weakAttempts_;  // failed attempts so far, by sector; kept for the run
  // Off-track sectors that failed, with the head's returns to their track since.
  std::map<int, int> offtrackReturns_;
  std::map<int, int> flippedReads_;  // reads that handed over flipped bytes, by sector
  std::uint32_t lastEndTick_ = 0;
  bool haveLastTick_ = false;
  std::string imagePath_;            // --sim image ("" when none)
  std::unique_ptr<ImageLock> lock_;  // held on the --sim image
  bool readOnlyImage_ = false;       // the --sim image cannot be written back: a protected disk
  bool dirty_ = false;               // the --sim disk was written since it was read or written back
};

}  // namespace sx::disk
