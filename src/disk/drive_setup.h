#pragma once
// Start-up: from the command line, the drive the program works with (its backend, the path in
// force, the trace file), or the message and exit code that end the program.
#include <memory>
#include <optional>
#include <string>

#include "disk/backends/backend.h"
#include "disk/device.h"
#include "disk/device_clock.h"

namespace sx::disk {

// What a drive operand names.
enum class DriveKind {
  Missing,           // no such file or device
  RegularFile,       // an image file: raw, or a saved image (its header first)
  FloppyController,  // /dev/fdN (block major 2)
  UsbFloppy,         // a removable USB SCSI disk
  OtherBlockDevice,  // any other block device
  Other,             // a directory, a character device, ...
};
DriveKind ClassifyDrive(const std::string& path);

// The volume path when `drive` is a regular file, a block device that is neither a floppy
// controller nor a USB floppy drive, or forceVolume is set; the BIOS path otherwise.
DevicePath PathOfDrive(const std::string& drive, bool forceVolume);

// Why a drive operand that does not exist cannot be used, with advice that fits the kind of path
// (a floppy controller's /dev/fdN, a USB drive's /dev/sdX, another device, a file).
std::string MissingDriveMessage(const std::string& path);

struct SetupResult {
  std::unique_ptr<Backend> backend;  // set on success
  int exitCode = 0;                  // 0 ok; 1 usage (bad fault plan); 2 cannot open, wrong size
  std::string message;               // what went wrong and what to do
};

// The command-line choices that pick the drive (the window and the terminal commands share
// them).
struct DriveChoice {
  std::string drive = "/dev/fd0";        // DRIVE operand
  bool demo = false;                     // --demo
  std::optional<std::string> simImage;   // --sim IMAGE
  std::optional<std::string> faultPlan;  // --faults PLAN
  bool simUsb = false;                   // --sim-usb: the simulated drive as a USB drive
  bool forceVolume = false;              // --volume
  std::optional<std::string> traceFile;  // --trace FILE
};

// The backend for the choices: --demo or --sim: SimulatedDrive (with --faults); otherwise the
// DRIVE operand through the volume path (file, other block device, --volume) or a BIOS-path
// backend. Nothing is written.
SetupResult MakeBackend(const DriveChoice& options, DeviceClock& clock);

// The BIOS-path backend for a floppy device (LinuxFloppy for /dev/fdN, UsbFloppy for a USB
// floppy drive); the extension point for those backends.
SetupResult MakeFloppyBackend(DriveKind kind, const std::string& path, DeviceClock& clock);

// MakeBackend, attached to `device`, and the trace file opened. Returns exit code 0 and an
// empty message on success.
struct SetupStatus {
  int exitCode = 0;
  std::string message;
};
SetupStatus SetUpDrive(Device& device, DeviceClock& clock, const DriveChoice& choice);

}  // namespace sx::disk
