// The engine's own cost against the drive time it waits for, and the cost of drawing the
// main window: a full-disk SCAN and SAVE of the demo disk on the simulated drive (virtual
// clock, floppy time model), and a full repaint and a view switch of each view.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "bench/session.h"
#include "engine/shared_state.h"
#include "mainwindow/central.h"

namespace sx::bench {
namespace {

// Wall time per iteration is the operation's own wall time (manual time); the counters say
// how that compares with the virtual time the drive model charged.
void RunOperation(benchmark::State& state, engine::Mode mode) {
  const std::string saveFile = (std::filesystem::temp_directory_path() /
                                ("sectorix-bench-" + std::to_string(getpid()) + ".sav"))
                                   .string();
  double wallMs = 0, virtualMs = 0;
  long requests = 0;
  for (auto _ : state) {
    Session session(SessionSetup{});
    session.Prog().state.SavedFileName = saveFile;
    const OperationCost cost = session.Run(mode);
    state.SetIterationTime(cost.wallMs / 1000.0);
    wallMs += cost.wallMs;
    virtualMs += cost.virtualMs;
    requests += cost.requests;
  }
  std::filesystem::remove(saveFile);
  const double n = static_cast<double>(state.iterations());
  state.counters["virtual_ms"] = virtualMs / n;
  state.counters["requests"] = static_cast<double>(requests) / n;
  state.counters["us_per_request"] = wallMs * 1000.0 / static_cast<double>(requests);
  state.counters["overhead_pct"] = 100.0 * wallMs / virtualMs;
}

void BM_FullDiskScan(benchmark::State& state) {
  RunOperation(state, engine::Mode::kScan);
}
BENCHMARK(BM_FullDiskScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FullDiskSave(benchmark::State& state) {
  RunOperation(state, engine::Mode::kRecover);
}
BENCHMARK(BM_FullDiskSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Argument: the view (0 central, 1 surface, 2 small, 3 full).
void BM_RepaintWindow(benchmark::State& state) {
  Session session(SessionSetup{});
  mainwindow::Central& central = *session.Prog().central;
  central.SwitchView(static_cast<render::View>(state.range(0)));
  for (auto _ : state)
    central.RepaintWindow();
}
BENCHMARK(BM_RepaintWindow)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A view switch: new client size, window shape from the mask picture, and the full repaint.
void BM_SwitchView(benchmark::State& state) {
  Session session(SessionSetup{});
  mainwindow::Central& central = *session.Prog().central;
  const auto view = static_cast<render::View>(state.range(0));
  const render::View other =
      view == render::View::kFull ? render::View::kCentral : render::View::kFull;
  for (auto _ : state) {
    central.SwitchView(view);
    state.PauseTiming();
    central.SwitchView(other);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SwitchView)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sx::bench

BENCHMARK_MAIN();
