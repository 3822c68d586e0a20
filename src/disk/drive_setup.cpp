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
#include "disk/backends/volume.h"
#include "disk/sector_io.h"

namespace sx::disk {

namespace {

constexpr unsigned kFloppyMajor = 2;
constexpr int kExitUsage = 1;
constexpr int kExitCannotOpen = 2;

std::string ReadSysfsLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A removable SCSI disk on the USB bus holding a 1.44 MB disk (2880 sectors) or none.
bool IsUsbFloppy(dev_t device) {
  const std::string node =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  char resolved[PATH_MAX];
  if (!realpath(node.c_str(), resolved)) return false;
  const std::string sysPath = resolved;
  if (sysPath.find("/usb") == std::string::npos) return false;
  if (ReadSysfsLine(sysPath + "/removable") != "1") return false;
  const std::string size = ReadSysfsLine(sysPath + "/size");
  return size == "0" || size == "2880";
}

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
  if (IsUsbFloppy(st.st_rdev)) return DriveKind::UsbFloppy;
  return DriveKind::OtherBlockDevice;
}

SetupResult MakeFloppyBackend(DriveKind kind, const std::string& path,
                              platform::Platform& platform) {
  (void)platform;
  switch (kind) {
    // The LinuxFloppy and UsbFloppy backends plug in here.
    case DriveKind::FloppyController:
      return MakeLinuxFloppy(path);
    case DriveKind::UsbFloppy:
      return Fail(kExitCannotOpen, path +
                                       ": the USB floppy backend is not built yet; use --volume "
                                       "to reach it as a plain block device");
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

SetupResult MakeBackend(const Options& options, platform::Platform& platform) {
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
      drive = SimulatedDrive::FromImageFile(platform, *options.simImage, error);
      if (!drive) return Fail(kExitCannotOpen, error);
    } else {
      drive = SimulatedDrive::FromImageBytes(platform, demo::BuildDemoDisk());
      if (!plan) plan = std::get<FaultPlan>(ParseFaultPlan(demo::DemoFaultPlan()));
    }
    if (plan) drive->SetFaultPlan(*plan);
    SetupResult result;
    result.backend = std::move(drive);
    return result;
  }

  const std::string& path = options.drive;
  const DriveKind kind = ClassifyDrive(path);
  if (GetOsPlatform(path, options.forceVolume) == 2) {
    if (kind == DriveKind::Missing)
      return Fail(kExitCannotOpen, "cannot open " + path + ": " + std::strerror(ENOENT));
    const bool blockDevice = kind != DriveKind::RegularFile && kind != DriveKind::Other;
    if (std::string error = Volume::CheckVolume(path, blockDevice); !error.empty())
      return Fail(kExitCannotOpen, error);
    SetupResult result;
    result.backend = std::make_unique<Volume>(path, blockDevice);
    return result;
  }
  return MakeFloppyBackend(kind, path, platform);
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
