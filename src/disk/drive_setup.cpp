#include "disk/drive_setup.h"

#include "disk/demo_disk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/options.h"
#include "app/program.h"
#include "disk/backends/linux_floppy.h"
#include "disk/backends/sim_drive.h"
#include "disk/backends/sim_usb_drive.h"
#include "disk/backends/usb_floppy.h"
#include "disk/backends/volume.h"
#include "disk/sector_io.h"

namespace sx::disk {

namespace {

constexpr unsigned kFloppyMajor = 2;
constexpr int kExitUsage = 1;
constexpr int kExitCannotOpen = 2;

SetupResult Fail(int exitCode, std::string message) {
  SetupResult result;
  result.exitCode = exitCode;
  result.message = std::move(message);
  return result;
}

}  // namespace

DriveKind ClassifyDrive(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return DriveKind::Missing;
  if (S_ISREG(st.st_mode)) return DriveKind::RegularFile;
  if (!S_ISBLK(st.st_mode)) return DriveKind::Other;
  if (major(st.st_rdev) == kFloppyMajor) return DriveKind::FloppyController;
  if (IsUsbFloppyDrive(*scsi::MakeKernelScsiTransport(), path)) return DriveKind::UsbFloppy;
  return DriveKind::OtherBlockDevice;
}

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
      return Fail(kExitCannotOpen,
                  "cannot open " + path + ": " + std::strerror(ENOENT) +
                      " (for /dev/fd0 load the floppy driver: modprobe floppy; or give a raw "
                      "image file, --sim IMAGE or --demo)");
    default:
      return Fail(kExitCannotOpen,
                  path + " is not a floppy drive, a block device or a raw image file");
  }
}

SetupResult MakeBackend(const Options& options, DeviceClock& clock) {
  if (options.demo || options.simImage) {
    std::optional<FaultPlan> plan;
    if (options.faultPlan) {
      auto parsed = LoadFaultPlan(*options.faultPlan);
      if (auto* error = std::get_if<FaultPlanError>(&parsed)) {
        return Fail(kExitUsage, "fault plan " + *options.faultPlan + ": " + error->Message());
      }
      plan = std::get<FaultPlan>(parsed);
    }
    std::unique_ptr<SimulatedDrive> drive;
    if (options.simImage) {
      std::string error;
      drive = SimulatedDrive::FromImageFile(clock, *options.simImage, error);
      if (!drive) return Fail(kExitCannotOpen, error);
    } else {
      drive = SimulatedDrive::FromImageBytes(clock, demo::BuildDemoDisk());
      if (!plan) plan = std::get<FaultPlan>(ParseFaultPlan(demo::DemoFaultPlan()));
    }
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
    if (kind == DriveKind::Missing)
      return Fail(kExitCannotOpen, "cannot open " + path + ": " + std::strerror(ENOENT));
    const bool blockDevice = kind != DriveKind::RegularFile && kind != DriveKind::Other;
    if (std::string error = Volume::CheckVolume(path, blockDevice); !error.empty())
      return Fail(kExitCannotOpen, error);
    SetupResult result;
    result.backend = std::make_unique<Volume>(path, blockDevice);
    return result;
  }
  return MakeFloppyBackend(kind, path, clock);
}

SetupStatus SetUpDrive(Program& program) {
  SetupResult made = MakeBackend(program.options, program.platform);
  if (!made.backend) return {made.exitCode, made.message};
  program.disk.Attach(std::move(made.backend));
  if (program.options.traceFile && !program.disk.trace.Open(*program.options.traceFile))
    return {kExitCannotOpen, "cannot write the trace file " + *program.options.traceFile + ": " +
                                 std::strerror(errno)};
  return {};
}

}  // namespace sx::disk
