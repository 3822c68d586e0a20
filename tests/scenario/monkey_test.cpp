// Monkey runs: the real binary in a headless session of thousands of random pointer and key
// events over every view and mode, with random faults and disk events, on the virtual clock.
// Each run must end normally, without a sanitizer report, and leave a sane state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "app/script.h"
#include "disk/backends/fault_plan.h"
#include "support/binary_runner.h"
#include "support/monkey_script.h"

namespace sx::testing {
namespace {

constexpr int kEventsPerRun = 2500;

// A failed run is kept for replay: sectorix --demo --speed 0 --faults plan.txt --script
// monkey.txt (with --sim-usb for the USB runs) in the folder named by the failure.
std::string KeepCase(std::uint32_t seed, const MonkeyCase& c) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sectorix-monkey-" + std::to_string(seed));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "monkey.txt") << c.script;
  std::ofstream(dir / "plan.txt") << c.faultPlan;
  std::ofstream(dir / kMonkeyOtherDisk) << std::string(1474560, '\0');
  return dir.string();
}

// RunSectorix with the leak suppressions of ctest also when the test binary runs by hand.
RunResult RunQuiet(const std::vector<std::string>& args, const TempDir& dir) {
  setenv("LSAN_OPTIONS", "suppressions=" SECTORIX_SOURCE_DIR "/tests/lsan.supp", 0);
  return RunSectorix(args, dir.Path());
}

bool SanitizerReport(const std::string& err) {
  for (const char* mark :
       {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
    if (err.find(mark) != std::string::npos) return true;
  return false;
}

// A seed, and whether the session runs on the simulated drive played as a USB drive.
struct MonkeyRun {
  std::uint32_t seed;
  bool usb;
};

void PrintTo(const MonkeyRun& run, std::ostream* os) {
  *os << "seed " << run.seed << (run.usb ? " on the USB drive" : "");
}

class Monkey : public ::testing::TestWithParam<MonkeyRun> {};

TEST_P(Monkey, RandomSessionEndsCleanly) {
  const std::uint32_t seed = GetParam().seed;
  const MonkeyCase c = MakeMonkeyCase(seed, kEventsPerRun);
  TempDir dir;
  dir.Write("monkey.txt", c.script);
  dir.Write("plan.txt", c.faultPlan);
  dir.Write(kMonkeyOtherDisk, std::string(1474560, '\0'));  // a blank disk
  std::vector<std::string> args = {"--demo", "--speed", "0",        "--faults",  "plan.txt",
                                   "--dump", "out.txt", "--script", "monkey.txt"};
  if (GetParam().usb) args.push_back("--sim-usb");
  const RunResult r = RunQuiet(args, dir);
  const std::string dump = dir.Read("out.txt");
  const std::vector<std::string> problems = MonkeyDumpProblems(dump);
  const bool failed = r.exitCode != 0 || SanitizerReport(r.err) || !problems.empty();
  const std::string kept = failed ? KeepCase(seed, c) : "";
  EXPECT_EQ(r.exitCode, 0) << r.err << "\ncase kept in " << kept;
  EXPECT_FALSE(SanitizerReport(r.err)) << r.err << "\ncase kept in " << kept;
  for (const std::string& p : problems)
    ADD_FAILURE() << "dump: " << p << "\ncase kept in " << kept;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey,
                         ::testing::Values(MonkeyRun{1, false}, MonkeyRun{2, false},
                                           MonkeyRun{3, false}, MonkeyRun{4, false},
                                           MonkeyRun{5, true}, MonkeyRun{6, true}),
                         [](const ::testing::TestParamInfo<MonkeyRun>& info) {
                           return std::string(info.param.usb ? "usb_seed" : "seed") +
                                  std::to_string(info.param.seed);
                         });

// Cases the monkey found, reduced. A close that arrives while the About box opens from a yield
// of a running SCAN (the close's time has passed before the box's modal loop starts) used to
// leave the box running forever and the close waiting beneath it.
TEST(MonkeyFindings, CloseWhileTheAboutBoxOpensDuringAScanEndsTheProgram) {
  TempDir dir;
  for (const char* end : {"close\n", "wait 100\nkey Escape\nwait 5000\nclose\n"}) {
    dir.Write("s.txt", std::string("autoanswer on\nmove 290 300\nwait 600\nclick 290 300\n"
                                   "wait 50\nclick 50 296\n") +
                           end);
    const RunResult r =
        RunQuiet({"--demo", "--speed", "0", "--dump", "d.txt", "--script", "s.txt"}, dir);
    EXPECT_EQ(r.exitCode, 0) << end << r.err;
    const std::string dump = dir.Read("d.txt");
    EXPECT_EQ(DumpField(dump, "ActiveOperation"), "0") << end;
    EXPECT_TRUE(MonkeyDumpProblems(dump).empty()) << end;
  }
}

TEST(MonkeyScript, SameSeedSameCaseAndTheCaseParses) {
  const MonkeyCase a = MakeMonkeyCase(7, 300), b = MakeMonkeyCase(7, 300);
  EXPECT_EQ(a.script, b.script);
  EXPECT_EQ(a.faultPlan, b.faultPlan);
  EXPECT_NE(a.script, MakeMonkeyCase(8, 300).script);
  const script::ParseResult parsed = script::ParseScript(a.script);
  ASSERT_FALSE(parsed.error) << parsed.error->line << ": " << parsed.error->message;
  EXPECT_GT(parsed.commands.size(), 300u);
  EXPECT_EQ(parsed.commands.front().op, script::Op::AutoAnswer);
  EXPECT_EQ(parsed.commands.back().op, script::Op::Close);
  EXPECT_TRUE(std::holds_alternative<disk::FaultPlan>(disk::ParseFaultPlan(a.faultPlan)));
}

TEST(MonkeyScript, DumpChecksFindBrokenFields) {
  TempDir dir;
  dir.Write("s.txt", "close\n");
  ASSERT_EQ(RunQuiet({"--demo", "--dump", "d.txt", "--script", "s.txt"}, dir).exitCode, 0);
  const std::string good = dir.Read("d.txt");
  EXPECT_TRUE(MonkeyDumpProblems(good).empty());
  auto replace = [&](const std::string& name, const std::string& value) {
    const std::size_t at = good.find("\n" + name + " ") + 1;
    const std::size_t end = good.find('\n', at);
    return good.substr(0, at) + name + " " + value + good.substr(end);
  };
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"ActiveOperation", "1"},
           {"SectorsPerRead", "5"},
           {"RetryCounter", "0"},
           {"FatChanged", "-1"},
           {"ScanOptions", "-1 -1 0 -1 0 0 0 -1 0 0"},
           {"SectorTest", std::string(2879, '1') + "4"},
           {"SectorArea", std::string(2879, '5').insert(std::size_t{0}, 1, '3')}}) {
    const std::vector<std::string> problems = MonkeyDumpProblems(replace(name, value));
    ASSERT_EQ(problems.size(), 1u) << name;
    EXPECT_EQ(problems[0].rfind(name + " = ", 0), 0u) << problems[0];
  }
}

}  // namespace
}  // namespace sx::testing
