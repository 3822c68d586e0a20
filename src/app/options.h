#pragma once
// The command line, parsed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sx {

struct Options {
  std::string drive = "/dev/fd0";  // DRIVE operand
  bool driveGiven = false;
  bool demo = false;
  std::optional<std::string> simImage;    // --sim IMAGE
  std::optional<std::string> faultPlan;   // --faults PLAN
  bool simUsb = false;                    // --sim-usb: the simulated drive as a USB drive
  double speed = 1.0;                     // --speed F
  bool forceVolume = false;               // --volume
  std::optional<std::string> traceFile;   // --trace FILE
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
