// sectorix_benchtool: the measuring steps of bench/run that need the program's own code.
//   demo-image OUT.img                      the demo disk as a raw image
//   test-map PLAN OUT.map                   the plan's bad sectors as a ddrescue test-mode mapfile
//   save IMAGE PLAN RETRIES OUT.SAV TRACE [read-all]
//                                           RECOVER save in-process; read-all turns off the
//                                           skipping of free and bad-marked sectors; the
//                                           sectors recovered go to OUT.SAV.recovered
//   scan IMAGE PLAN TRACE                   full read SCAN in-process
//   replay PLAN ddrescue|trace|dd:BYTES [FILE] [--each OUT]
//                                           modelled drive time of a request sequence; --each
//                                           writes every request's figures to OUT
//   floor PLAN RETRIES [--each OUT]         the floor's request sequence (bench/floor.h),
//                                           replayed like the others
//   read-faults PLAN OUT                    the plan's read faults as the read shim's list
// Results are printed as `name value` lines.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "bench/floor.h"
#include "bench/read_faults.h"
#include "bench/replay.h"
#include "bench/session.h"
#include "disk/backends/fault_plan.h"
#include "disk/bios.h"
#include "disk/demo_disk.h"
#include "disk/image_file.h"
#include "engine/shared_state.h"

namespace sx::bench {
namespace {

constexpr int kRecoverRowJumpBad = 4;  // RECOVER panel: skip sectors that hold no data

int Usage() {
  std::fputs(
      "usage: sectorix_benchtool demo-image OUT | test-map PLAN OUT |\n"
      "       save IMAGE PLAN RETRIES OUT.SAV TRACE [read-all] | scan IMAGE PLAN TRACE |\n"
      "       replay PLAN ddrescue|trace|dd:BYTES [FILE] [--each OUT] |\n"
      "       floor PLAN RETRIES [--each OUT] | read-faults PLAN OUT\n",
      stderr);
  return 1;
}

// A file that cannot be opened gives an empty vector and no error, so callers have to check the
// size before they index into the result.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// On failure plan keeps its old value and the reason goes to stderr, which leaves stdout to the
// `name value` lines.
bool LoadPlan(const std::string& path, disk::FaultPlan& plan) {
  auto parsed = disk::LoadFaultPlan(path);
  if (auto* error = std::get_if<disk::FaultPlanError>(&parsed)) {
    std::fprintf(stderr, "fault plan %s: %s\n", path.c_str(), error->Message().c_str());
    return false;
  }
  plan = std::get<disk::FaultPlan>(parsed);
  return true;
}

// The overloads take double and long only, so an int argument would be ambiguous; that is why
// callers cast their int counts to long.
void Print(const char* name, double value) {
  std::printf("%s %.3f\n", name, value);
}
void Print(const char* name, long value) {
  std::printf("%s %ld\n", name, value);
}

void PrintCost(const OperationCost& cost) {
  Print("wall_ms", cost.wallMs);
  Print("virtual_ms", cost.virtualMs);
  Print("requests", static_cast<long>(cost.requests));
}

// Sectors the program recorded good and bad after an operation.
void PrintTestCounts(const engine::SharedState& s) {
  long good = 0, bad = 0;
  for (int n = 1; n <= disk::kGeometry1440.Sectors(); ++n) {
    if (s.SectorTest[n] == engine::SectorTestCode::kGood) ++good;
    if (s.SectorTest[n] == engine::SectorTestCode::kFailed) ++bad;
  }
  Print("good", good);
  Print("bad", bad);
}

int DemoImage(const std::string& out) {
  return WriteBytes(out, demo::BuildDemoDisk()) ? 0 : 2;
}

// ddrescue's test mode reads the blocks a mapfile marks finished and fails all others.
int TestMap(const std::string& planPath, const std::string& out) {
  disk::FaultPlan plan;
  if (!LoadPlan(planPath, plan)) return 2;
  std::ofstream map(out, std::ios::trunc);
  map << "# Test map made from " << planPath << "\n0x00000000  +  1\n";
  long pos = 0;
  auto area = [&](long sectors, char status) {
    if (sectors <= 0) return;
    char line[80];
    std::snprintf(line, sizeof line, "0x%08lX  0x%08lX  %c\n",
                  pos * disk::kGeometry1440.sectorBytes, sectors * disk::kGeometry1440.sectorBytes,
                  status);
    map << line;
    pos += sectors;
  };
  for (const auto& [n, fault] : plan.sectors) {
    if (fault.weakCount > 0 || !fault.failRead) {
      std::fprintf(stderr, "sector %d: only sectors that always fail reads have a test map\n", n);
      return 2;
    }
    area(n - 1 - pos, '+');
    area(1, '-');
  }
  area(disk::kGeometry1440.Sectors() - pos, '+');
  return map ? 0 : 2;
}

int Save(const std::vector<std::string>& a) {
  const std::string& image = a[0];
  const std::string& target = a[3];
  const std::vector<std::uint8_t> original = ReadBytes(image);
  Session session(SessionSetup{image, a[1], a[4]});
  engine::SharedState& s = session.Prog().state;
  s.SavedFileName = target;
  s.RetryCounter = std::stoi(a[2]);
  if (a.size() > 5 && a[5] == "read-all") s.RecoverOptions[kRecoverRowJumpBad] = false;
  const OperationCost cost = session.Run(engine::Mode::kRecover);
  PrintCost(cost);
  PrintTestCounts(s);
  // Sectors recorded good must hold the disk's own bytes in the file.
  const std::vector<std::uint8_t> file = ReadBytes(target);
  long recovered = 0, wrong = 0;
  std::ofstream list(target + ".recovered", std::ios::trunc);
  for (int n = 1; n <= disk::kGeometry1440.Sectors(); ++n) {
    if (s.SectorTest[n] != engine::SectorTestCode::kGood) continue;
    const std::size_t at =
        disk::kImageDataStart + std::size_t(n - 1) * disk::kGeometry1440.sectorBytes;
    const std::size_t from = std::size_t(n - 1) * disk::kGeometry1440.sectorBytes;
    const bool same =
        file.size() >= at + disk::kGeometry1440.sectorBytes &&
        original.size() >= from + disk::kGeometry1440.sectorBytes &&
        std::equal(file.begin() + at, file.begin() + at + disk::kGeometry1440.sectorBytes,
                   original.begin() + from);
    ++(same ? recovered : wrong);
    if (same) list << n << "\n";
  }
  Print("recovered", recovered);
  Print("good_but_wrong_bytes", wrong);
  return 0;
}

int Scan(const std::vector<std::string>& a) {
  Session session(SessionSetup{a[0], a[1], a[2]});
  const OperationCost cost = session.Run(engine::Mode::kScan);
  PrintCost(cost);
  PrintTestCounts(session.Prog().state);
  return 0;
}

// Takes a trailing `--each OUT` off the arguments; empty when there is none.
std::string TakeEach(std::vector<std::string>& a) {
  if (a.size() < 2 || a[a.size() - 2] != "--each") return {};
  std::string out = a.back();
  a.resize(a.size() - 2);
  return out;
}

// One line a request: function, first sector, count, sectors through, ok|failed, drive ms.
bool WriteEach(const std::string& path, const std::vector<ReplayedRequest>& each) {
  std::ofstream out(path, std::ios::trunc);
  for (const ReplayedRequest& r : each)
    out << r.function << ' ' << r.first << ' ' << r.count << ' ' << r.transferred << ' '
        << (r.failed ? "failed" : "ok") << ' ' << r.ms << '\n';
  return static_cast<bool>(out);
}

void PrintReplay(const ReplayResult& r) {
  Print("requests", static_cast<long>(r.requests));
  Print("reads", static_cast<long>(r.reads));
  Print("sectors_requested", r.sectorsRequested);
  Print("failed", static_cast<long>(r.failed));
  Print("status_mismatches", static_cast<long>(r.statusMismatches));
  Print("drive_ms", r.driveMs);
}

int ReplayCommand(std::vector<std::string> a) {
  const std::string eachPath = TakeEach(a);
  if (a.size() < 2) return Usage();
  disk::FaultPlan plan;
  if (!LoadPlan(a[0], plan)) return 2;
  std::vector<ReplayRequest> requests;
  const std::string& kind = a[1];
  if (kind.rfind("dd:", 0) == 0) {
    requests = DdReads(std::stoi(kind.substr(3)));
  } else if (a.size() < 3) {
    return Usage();
  } else if (kind == "ddrescue" ? !ReadDdrescueLog(a[2], requests)
             : kind == "trace"  ? !ReadTrace(a[2], requests)
                                : true) {
    std::fprintf(stderr, "cannot read %s as %s\n", a[2].c_str(), kind.c_str());
    return 2;
  }
  std::vector<ReplayedRequest> each;
  PrintReplay(Replay(requests, plan, &each));
  return eachPath.empty() || WriteEach(eachPath, each) ? 0 : 2;
}

int FloorCommand(std::vector<std::string> a) {
  const std::string eachPath = TakeEach(a);
  if (a.size() != 2) return Usage();
  disk::FaultPlan plan;
  if (!LoadPlan(a[0], plan)) return 2;
  const int retries = std::stoi(a[1]);
  const char* names[] = {"in-place", "retry-after"};
  int best = -1;
  ReplayResult bestResult;
  std::vector<ReplayedRequest> bestEach;
  for (const FloorOrder order : {FloorOrder::kInPlace, FloorOrder::kRetryAfter}) {
    std::vector<ReplayedRequest> each;
    const ReplayResult r = Replay(FloorRequests(plan, retries, order), plan, &each);
    if (best < 0 || r.driveMs < bestResult.driveMs) {
      best = static_cast<int>(order);
      bestResult = r;
      bestEach = std::move(each);
    }
  }
  std::printf("order %s\n", names[best]);
  PrintReplay(bestResult);
  return eachPath.empty() || WriteEach(eachPath, bestEach) ? 0 : 2;
}

int ReadFaultsCommand(const std::vector<std::string>& a) {
  disk::FaultPlan plan;
  if (!LoadPlan(a[0], plan)) return 2;
  std::ofstream out(a[1], std::ios::trunc);
  out << ReadFaultsOf(plan).Format();
  return out ? 0 : 2;
}

}  // namespace
}  // namespace sx::bench

int main(int argc, char** argv) {
  using namespace sx::bench;
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  const std::vector<std::string> a(argv + 2, argv + argc);
  try {
    if (command == "demo-image" && a.size() == 1) return DemoImage(a[0]);
    if (command == "test-map" && a.size() == 2) return TestMap(a[0], a[1]);
    if (command == "save" && a.size() >= 5) return Save(a);
    if (command == "scan" && a.size() == 3) return Scan(a);
    if (command == "replay" && a.size() >= 2) return ReplayCommand(a);
    if (command == "floor" && a.size() >= 2) return FloorCommand(a);
    if (command == "read-faults" && a.size() == 2) return ReadFaultsCommand(a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sectorix_benchtool: %s\n", e.what());
    return 2;
  }
  return Usage();
}
