#pragma once
// LinuxFloppy: a drive on the PC floppy controller (/dev/fdN) through the Linux floppy driver,
// answering BIOS disk-service requests with BIOS status bytes.
//
// The block interface made honest: the device is opened O_RDWR|O_EXCL|O_NDELAY|O_DIRECT (no
// page cache between us and the medium, no open that fails for a missing or protected disk),
// the disk's format is found and set so the driver guesses none itself, the driver's own
// retries are cut down so one request is one attempt, the driver's track buffer is flushed before
// every read and verify, and the drive state (disk change, write protection) is polled before every
// transfer. When the kernel offers raw controller commands, reads, writes and formats go
// through them instead and report the controller's own result bytes.
//
// Finding the format when the device opens: the drive type (FDGETDRVPRM) says which data rates
// the drive reaches; each is tried in turn, high density first, by one look at track 0: with raw
// commands a READ ID at that rate, else the driver's geometry of that rate (FDSETPRM) and a
// one-sector read of sector 1, then of the first sector under head 1 (a controller fails
// every read at another rate than the disk's). The boot sector read at the rate that answers
// names its sectors a track (18 or DMF's 21 at 500 kbit/s); the driver's geometry is then set to
// that format. A disk nothing of which reads takes the high-density format (double density on a
// 720 KB drive), and says so through DiskGeometrySource.
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/backends/backend.h"
#include "disk/backends/floppy_driver.h"
#include "disk/disk_format.h"
#include "disk/drive_setup.h"

namespace sx::disk {

class LinuxFloppy final : public Backend {
 public:
  LinuxFloppy(std::string path, std::unique_ptr<FloppyDriver> driver);
  ~LinuxFloppy() override;
  LinuxFloppy(const LinuxFloppy&) = delete;
  LinuxFloppy& operator=(const LinuxFloppy&) = delete;

  // The start-up check, without touching the disk: the device exists, we may open it for
  // reading and writing, it is not mounted, and it is a 3.5-inch drive. Empty when usable,
  // otherwise a message that says what to do.
  std::string CheckUsable();

  DevicePath Path() const override { return DevicePath::Bios; }
  std::string Name() const override { return path_; }
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  std::string LastError() const override { return lastError_; }

  Status Request(const BiosRequest& request, std::span<std::uint8_t> buffer) override;
  // Raw commands: the controller's reply names the sector it stopped at (C, H, R after ST0..ST2)
  // and the sectors before it came through when the DMA count says they arrived; a CRC error
  // in that sector's data field whose bytes the DMA moved hands them over too. The block
  // interface tells only a short read; a failed one (EIO) is not known, and hands nothing over.
  ReadStop LastReadStop() const override { return lastReadStop_; }
  // The raw path lays down the given address fields; the driver's own format (FDFMTTRK)
  // numbers the sectors 1..18 in order itself, which is what the program always asks.
  Status FormatSide(int drive, int track, int head,
                    std::span<const std::uint8_t> addressFields) override;
  bool CanFormatTracks() const override { return true; }
  // Any format whose rate the drive reaches: the driver's geometry is set to it, now and at
  // every later open.
  bool UseGeometry(const Geometry& geometry) override;

  bool DiskChangeLine() override;
  bool WriteProtected() override;

  // Whether requests use raw controller commands (known after the first Open).
  bool UsesRawCommands() const { return rawCommands_ == RawCommands::Available; }

 private:
  enum class RawCommands { Unknown, Available, Refused };
  struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };

  std::string OpenFailureMessage(int error);
  std::string MountPoint();  // where this device is mounted, empty when it is not
  bool ApplyGeometry();
  bool SetFormat(DiskFormat format);  // the driver's geometry and ours
  // The format of the disk in the drive, tried at each rate the drive reaches.
  bool FindFormat();  // false when the driver takes no geometry at all
  bool AnswersAtRate(DiskFormat candidate, std::vector<std::uint8_t>& bootSector);
  bool ReadIdAt(DiskFormat candidate);
  bool ReadsLastSectorOfSide();
  void CutDriverRetries();
  void ProbeRawCommands();
  std::uint8_t* Bounce(std::size_t bytes);  // aligned transfer buffer of at least `bytes`

  // The drive state before a transfer at byte `offset`: 6 once for a changed disk, 0x80
  // without a disk, 0x03 for a write to a protected disk, 0 when the transfer may go ahead.
  Status CheckMedium(bool writing, std::int64_t offset);
  // Acknowledges a change in the driver and sets the geometry again (the driver drops it).
  void Revalidate();
  // Whether a disk is in the drive while its change line is active: a one-sector read at
  // `offset` makes the driver seek, which clears the line when a disk is in.
  bool DiskPresentAfterSeek(std::int64_t offset);
  Status Reset();
  // Function 0Ch: raw commands RECALIBRATE and SEEK back (from track 0 by way of track 1); the
  // block interface a controller reset, after which the driver recalibrates at the next access.
  Status SeekAwayAndBack(const BiosRequest& request);
  Status Transfer(const BiosRequest& request, std::span<std::uint8_t> buffer);
  Status BlockTransfer(int function, std::int64_t offset, int count,
                       std::span<std::uint8_t> buffer);
  Status RawTransfer(const BiosRequest& request, std::span<std::uint8_t> buffer);
  // One controller command over sectors `sector`..`sector + count - 1` of a side. sectorsMoved:
  // the leading sectors that came through whole; on a failure only those before the sector the
  // reply names (then `named` is set), none when it names none; `failedData` when the named
  // sector's data field failed its CRC and the DMA moved it too.
  Status RawSide(int function, int track, int head, int sector, int count, std::uint8_t* data,
                 int& sectorsMoved, bool& named, bool& failedData);
  Status RawResult(int rc, const floppy_raw_cmd& command, int function);
  static int StoppedAt(const floppy_raw_cmd& command, int track, int head, int sector, int count);
  Status BlockFormat(int track, int head);
  Status RawFormat(int track, int head, std::span<const std::uint8_t> addressFields);

  std::string path_;
  std::unique_ptr<FloppyDriver> driver_;
  int fd_ = -1;
  int unit_ = 0;  // drive select bits of the controller commands (minor number & 3)
  std::string lastError_;
  RawCommands rawCommands_ = RawCommands::Unknown;
  floppy_drive_params driveParams_{};
  DiskFormat format_ = DiskFormat::k1440;
  std::optional<DiskFormat> chosen_;  // UseGeometry's, which every open takes then
  // Where a disk change stands: none pending, reported with 6 (whether a disk is in is not
  // known yet), or the drive seen empty (its requests answer 0x80 until a disk goes in, which
  // is a change again).
  enum class Change { None, Reported, DriveEmpty };
  Change change_ = Change::None;
  // A change the drive showed when it was opened (before the geometry call acknowledged it).
  bool changeSeenAtOpen_ = false;
  ReadStop lastReadStop_ = ReadStop::NotKnown();
  std::unique_ptr<std::uint8_t, FreeDeleter> bounce_;
  std::size_t bounceBytes_ = 0;
};

// True when `path` is a block device of the PC floppy controller (block major 2).
bool IsFloppyControllerDevice(const std::string& path);

// The backend for /dev/fdN over the kernel driver, checked at start-up: exit code 2 and the
// message when it cannot be used.
SetupResult MakeLinuxFloppy(const std::string& path);

}  // namespace sx::disk
