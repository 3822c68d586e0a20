#pragma once
// One in-process headless session for the benchmarks: the real program (main window, drawing,
// timers) on the headless platform's virtual clock, over a simulated drive. Operations are
// started as the GO button starts them, and their cost is taken in wall time and in virtual
// (device) time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/program.h"
#include "disk/backends/sim_drive.h"
#include "platform/headless/headless_platform.h"

namespace sx::bench {

struct SessionSetup {
  std::optional<std::string> image;      // raw image for --sim; the demo disk when empty
  std::optional<std::string> faultPlan;  // fault plan file; the demo's own faults when empty
  std::optional<std::string> trace;      // device trace file
};

struct OperationCost {
  double wallMs = 0;     // wall time of the whole operation (engine, drawing, timers, drive)
  double virtualMs = 0;  // virtual time it took: the drive's modelled time
  int requests = 0;      // device requests it issued
};

class Session {
 public:
  // Starts the program; throws std::runtime_error when it cannot start.
  explicit Session(const SessionSetup& setup);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Program& Prog() { return *program_; }
  platform::HeadlessPlatform& Platform() { return platform_; }
  disk::SimulatedDrive& Drive();

  // Runs one operation of `mode` (engine::Mode::kScan, kRecover ...) to its end, as GO does.
  OperationCost Run(engine::Mode mode);

 private:
  platform::HeadlessPlatform platform_;
  std::unique_ptr<Program> program_;
};

}  // namespace sx::bench
