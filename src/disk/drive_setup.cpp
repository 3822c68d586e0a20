/*
 * Turns a DriveChoice into a backend attached to the Device. SetUpDrive has MakeBackend build it:
 * a simulated drive for a demo or simulated image, otherwise a Volume or a floppy backend,
 * depending on what ClassifyDrive finds at the path. Failures travel back as a SetupResult without
 * a backend but with an exit code and a message, which SetUpDrive passes on.
 */
#include "disk/drive_setup.h"

#include "disk/demo_disk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "disk/backends/image_lock.h"
#include "disk/backends/linux_floppy.h"
#include "disk/backends/sim_drive.h"
#include "disk/backends/sim_usb_drive.h"
#include "disk/backends/usb_floppy.h"
#include "disk/backends/volume.h"
#include "disk/disk_format.h"
#include "disk/image_file.h"
#include "disk/sector_io.h"

namespace sx::disk {

namespace {

// The block device major number Linux gives its floppy controller driver.
constexpr unsigned kFloppyMajor = 2;
constexpr int kExitUsage = 1;
constexpr int kExitCannotOpen = 2;

// Leaves the backend unset, which is how SetUpDrive recognises a failure.
SetupResult Fail(int exitCode, std::string message) {
  SetupResult result;
  result.exitCode = exitCode;
  result.message = std::move(message);
  return result;
}

bool StartsWith(const std::string& text, const char* prefix) {
  // Starting at position 0, rfind can only match at the very beginning and does not search the
  // rest.
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string MissingDriveMessage(const std::string& path) {
  std::string advice;
  // The narrower prefixes must be tested before "/dev/", which would match them too.
  if (StartsWith(path, "/dev/fd")) {
    advice =
        "load the floppy driver: modprobe floppy; or give a raw image file, --sim IMAGE or "
        "--demo";
  } else if (StartsWith(path, "/dev/sd")) {
    advice =
        "a USB floppy drive gets its /dev/sdX name when it is plugged in: see lsblk for the "
        "name it has";
  } else if (StartsWith(path, "/dev/")) {
    advice = "no such device: see lsblk for the drives there are";
  } else {
    advice = "give a raw image file of " + KnownImageSizes() +
             ", a floppy device, --sim IMAGE or --demo";
  }
  return "cannot open " + path + ": " + std::strerror(ENOENT) + " (" + advice + ")";
}

// Symbolic links are followed, and any failure of stat counts as Missing. Only a block device with
// another major number than the floppy driver's is asked whether it is a USB floppy drive, so
// plain files and controller drives cause no SCSI request here.
DriveKind ClassifyDrive(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return DriveKind::Missing;
  if (S_ISREG(st.st_mode)) return DriveKind::RegularFile;
  if (!S_ISBLK(st.st_mode)) return DriveKind::Other;
  if (major(st.st_rdev) == kFloppyMajor) return DriveKind::FloppyController;
  if (IsUsbFloppyDrive(*scsi::MakeKernelScsiTransport(), path)) return DriveKind::UsbFloppy;
  return DriveKind::OtherBlockDevice;
}

// Forcing a volume skips classification. Missing and Other take the Bios path as well, where
// MakeFloppyBackend turns them into error messages.
DevicePath PathOfDrive(const std::string& drive, bool forceVolume) {
  if (forceVolume) return DevicePath::Volume;
  switch (ClassifyDrive(drive)) {
    case DriveKind::RegularFile:
    case DriveKind::OtherBlockDevice:
      return DevicePath::Volume;
    default:
      return DevicePath::Bios;
  }
}

SetupResult MakeFloppyBackend(DriveKind kind, const std::string& path, DeviceClock& clock) {
  (void)clock;
  switch (kind) {
    // The LinuxFloppy and UsbFloppy backends plug in here.
    case DriveKind::FloppyController:
      return MakeLinuxFloppy(path);
    case DriveKind::UsbFloppy:
      return MakeUsbFloppy(path);
    case DriveKind::Missing:
      return Fail(kExitCannotOpen, MissingDriveMessage(path));
    default:
      return Fail(kExitCannotOpen,
                  path + " is not a floppy drive, a block device or a raw image file");
  }
}

SetupResult MakeBackend(const DriveChoice& options, DeviceClock& clock) {
  if (options.demo || options.simImage) {
    std::unique_ptr<SimulatedDrive> drive;
    // An image wins over the demo disk when both are chosen.
    if (options.simImage) {
      std::string error;
      drive = SimulatedDrive::FromImageFile(clock, *options.simImage, error);
      if (!drive) return Fail(kExitCannotOpen, error);
    } else {
      drive = SimulatedDrive::FromImageBytes(clock, demo::BuildDemoDisk());
    }
    // The plan's sector numbers are the disk's, so it is read once the disk is known.
    std::optional<FaultPlan> plan;
    // A given plan replaces the demo's built-in one; a simulated image without a plan runs with
    // none.
    if (options.faultPlan) {
      auto parsed = LoadFaultPlan(*options.faultPlan, drive->DiskGeometry());
      if (auto* error = std::get_if<FaultPlanError>(&parsed)) {
        // A plan file that cannot be used is a file problem; a plan that does not parse, a
        // usage error.
        if (error->line == 0) return Fail(kExitCannotOpen, "fault plan " + error->Message());
        return Fail(kExitUsage, "fault plan " + *options.faultPlan + ": " + error->Message());
      }
      plan = std::get<FaultPlan>(parsed);
    } else if (!options.simImage) {
      // std::get throws if the result holds an error, so the built-in plan has to parse.
      plan = std::get<FaultPlan>(ParseFaultPlan(demo::DemoFaultPlan()));
    }
    // Has to happen before the moves below, which leave `drive` empty.
    if (plan) drive->SetFaultPlan(*plan);
    SetupResult result;
    if (options.simUsb) {
      result.backend = MakeSimulatedUsbFloppy(std::move(drive));
    } else {
      result.backend = std::move(drive);
    }
    return result;
  }

  const std::string& path = options.drive;
  const DriveKind kind = ClassifyDrive(path);
  if (PathOfDrive(path, options.forceVolume) == DevicePath::Volume) {
    // Missing gets this far only with forceVolume; otherwise MakeFloppyBackend reports it in the
    // same words.
    if (kind == DriveKind::Missing) return Fail(kExitCannotOpen, MissingDriveMessage(path));
    // With forceVolume, a controller or USB floppy drive also arrives here and counts as a block
    // device.
    const bool blockDevice = kind != DriveKind::RegularFile && kind != DriveKind::Other;
    // A saved image is the disk after its header: read and written there, the header kept.
    const std::int64_t dataStart = kind == DriveKind::RegularFile ? DiskDataStartOf(path) : 0;
    Geometry geometry;
    // Returns an empty text on success and fills in the geometry, which the Volume constructor
    // needs, so the check has to come first.
    if (std::string error = Volume::CheckVolume(path, blockDevice, &geometry, dataStart);
        !error.empty())
      return Fail(kExitCannotOpen, error);
    auto volume = std::make_unique<Volume>(path, blockDevice, MakePosixVolumeIo(), geometry);
    volume->SetDataStart(dataStart);
    if (kind == DriveKind::RegularFile) {
      // The lock a --sim instance takes on the same file: two instances never write one image.
      std::string error;
      auto lock = ImageLock::Take(path, error);
      if (!lock) return Fail(kExitCannotOpen, error);
      // The volume takes over the lock, so it is not released when this block ends. Block devices
      // take no such lock here.
      volume->HoldImageLock(std::move(lock));
    }
    SetupResult result;
    result.backend = std::move(volume);
    return result;
  }
  // Reached by controller and USB floppy drives, and by missing or unsuitable paths, which come
  // back as failures.
  return MakeFloppyBackend(kind, path, clock);
}

SetupStatus SetUpDrive(Device& device, DeviceClock& clock, const DriveChoice& choice) {
  SetupResult made = MakeBackend(choice, clock);
  // A failure here returns before Attach, so the device keeps whatever backend it had.
  if (!made.backend) return {made.exitCode, made.message};
  device.Attach(std::move(made.backend));
  // Runs after Attach: if the trace file cannot be opened, the caller gets an error status while
  // the new backend is already attached. errno is read straight after the failed open, before
  // another call can change it.
  if (choice.traceFile && !device.trace.Open(*choice.traceFile))
    return {kExitCannotOpen,
            "cannot write the trace file " + *choice.traceFile + ": " + std::strerror(errno)};
  return {};
}

}  // namespace sx::disk
