/*
 * Turns a setup into program options, starts the program on a headless platform, and prices an
 * operation by reading clocks and the request counter before and after two dispatched commands.
 */
#include "bench/session.h"

#include <chrono>
#include <stdexcept>

#include "mainwindow/central.h"

namespace sx::bench {

namespace {

// Sets either simImage or demo, so a simulated drive is requested in both cases. An image that is
// present but empty still counts as an image.
Options SessionOptions(const SessionSetup& setup) {
  Options options;
  if (setup.image)
    options.simImage = setup.image;
  else
    options.demo = true;
  options.faultPlan = setup.faultPlan;
  options.traceFile = setup.trace;
  return options;
}

}  // namespace

Session::Session(const SessionSetup& setup) : platform_(0, platform::LocalTime{}) {
  // Benchmarks answer every dialog with its default button instead of ending the run.
  platform_.SetAutoAnswer(true);
  program_ = std::make_unique<Program>(platform_, SessionOptions(setup));
  if (program_->Start() != 0) throw std::runtime_error("the program did not start");
}

Session::~Session() {
  // program_ is still alive here; members are destroyed after this body, program_ before the
  // platform_ it refers to.
  program_->disk.trace.Close();
}

disk::SimulatedDrive& Session::Drive() {
  disk::SimulatedDrive* drive = program_->disk.Simulated();
  if (!drive) throw std::logic_error("no simulated drive");
  return *drive;
}

OperationCost Session::Run(engine::Mode mode) {
  mainwindow::Central& central = *program_->central;
  // The counter runs on across operations, so only the difference counts: 40 before and 120 after
  // gives 80.
  const int requestsBefore = Drive().RequestCount();
  const std::uint64_t virtualBefore = platform_.Now();
  const auto start = std::chrono::steady_clock::now();
  central.Dispatch(mode, mainwindow::kModeSelect);
  central.Dispatch(mode, mainwindow::kModeStart);
  const auto end = std::chrono::steady_clock::now();
  OperationCost cost;
  cost.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
  cost.virtualMs = static_cast<double>(platform_.Now() - virtualBefore);
  cost.requests = Drive().RequestCount() - requestsBefore;
  return cost;
}

}  // namespace sx::bench
