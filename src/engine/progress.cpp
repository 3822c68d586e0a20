/*
 * Sets up a walk and feeds the display its position and clocks. BeginOperation resets the flags
 * and test states and stores the range and start tick; ShowTimes then derives the clocks from
 * these and the current sector. The estimate itself is plain arithmetic in ComputeClocks, which
 * needs no session.
 */
#include "engine/progress.h"

#include <cmath>

#include "disk/sector_io.h"
#include "engine/session.h"
#include "engine/walk.h"

namespace sx::engine {

long long RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  auto whole = static_cast<long long>(floor);
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  // An exact half lands here: 2.5 gives 2, 3.5 gives 4 and, thanks to floor, -1.5 gives -2.
  return (whole % 2 == 0) ? whole : whole + 1;
}

Clocks ComputeClocks(std::uint32_t startTick, std::uint32_t now, int startSector, int currentSector,
                     int endSector, long long timeOfDaySeconds) {
  const double elapsedMs = static_cast<double>(static_cast<std::uint32_t>(now - startTick));
  double remainingMs = 0;
  if (currentSector != startSector) {
    double perSector = elapsedMs / static_cast<double>(currentSector - startSector);
    if (perSector > kMaxMsPerSector) perSector = kMaxMsPerSector;
    if (perSector < 0) perSector = 0;
    const int sectorsLeft = endSector - currentSector;
    // 10 sectors done in 2000 ms make 200 ms each, so 100 sectors left give 20000 ms.
    if (sectorsLeft > 0) remainingMs = static_cast<double>(RoundHalfEven(sectorsLeft * perSector));
  }
  Clocks clocks;
  clocks.finishTime = RoundHalfEven(remainingMs / 1000.0 + static_cast<double>(timeOfDaySeconds));
  clocks.timeLeft = RoundHalfEven(remainingMs / 1000.0);
  clocks.timeElapsed = RoundHalfEven(elapsedMs / 1000.0);
  // Rounded from the unrounded sum, so it can differ from the two clocks added: 1400 ms and 1400
  // ms show 1 and 1, but 3 in total.
  clocks.totalTime = RoundHalfEven((elapsedMs + remainingMs) / 1000.0);
  return clocks;
}

void ShowPosition(Session& session, disk::DiskPosition at) {
  session.engine.Draw().ShowPosition(at);
}

void ShowTimes(Session& session) {
  const SharedState& s = session.state;
  const LocalTime t = session.host.LocalNow();
  const long long timeOfDay = t.hour * 3600LL + t.minute * 60LL + t.second;
  const Clocks c = ComputeClocks(static_cast<std::uint32_t>(s.StartTick), session.host.TickCount(),
                                 s.StartSector, s.CurrentSector, s.EndSector, timeOfDay);
  session.engine.Draw().ShowClocks(c);
}

void BeginOperation(Session& session) {
  const disk::Geometry& geometry = session.io.geometry;
  SharedState& s = session.state;
  Display& d = session.engine.Draw();
  s.OperationDone = false;
  s.FatChanged = false;
  s.TransferShrunk = false;
  session.engine.EntriesReach.reset();
  s.SectorTest.fill(SectorTestCode::kNotTested);
  s.SectorTest[0] = {};
  d.RedrawSectorMap();
  // Slider positions count from 1 and tracks from 0, so position 1 starts at track 0; the end
  // takes in the whole of its track, both heads.
  s.StartSector = s.CurrentSector = geometry.SectorNumberAt(d.StartPosition() - 1, 0, 1);
  s.EndSector = geometry.SectorNumberAt(d.EndPosition() - 1, 1, geometry.sectorsPerSide);
  d.ClearChart();
  disk::OpenDevice(session.io);
  YieldToWindow(session);
  // Taken after the device is opened and the window has had its turn, so neither counts as elapsed
  // time.
  s.StartTick = static_cast<std::int32_t>(session.host.TickCount());
  ShowTimes(session);
}

}  // namespace sx::engine
