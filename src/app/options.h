#pragma once
// The command line, parsed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/drive_setup.h"

namespace sx {

// The drive's choices (DRIVE, --demo, --sim, --faults, --sim-usb, --volume, --trace) come from
// the disk layer's DriveChoice.
struct Options : disk::DriveChoice {
  bool driveGiven = false;
  double speed = 1.0;                     // --speed F
  std::optional<std::string> dumpFile;    // --dump FILE
  std::optional<std::string> scriptFile;  // --script FILE
  std::uint32_t startTick = 0;            // --start-tick N
  std::optional<std::string> localTime;   // --local-time "YYYY-MM-DD HH:MM:SS"
  bool printWindowId = false;             // --print-window-id
  int scale = 1;                          // --scale N
  bool testPattern = false;               // --test-pattern (window check pattern for e2e tests)
  // --export-img SAVED OUT.img / --import-img IMG OUT.SAV
  std::optional<std::pair<std::string, std::string>> exportImg;
  std::optional<std::pair<std::string, std::string>> importImg;
  bool help = false;
  bool version = false;
};

}  // namespace sx
