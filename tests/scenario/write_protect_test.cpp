// The terminal commands that write, on a write-protected disk: the first write the drive refuses
// ends the command at once with "The disk is write-protected." on one line, exit 2 and the
// outcome "failed"; nothing after that write is written or tried, no sector is counted bad, and
// the disk is byte for byte what it was. Every way a disk is protected: an image file this user
// may only read (on the volume path, in the simulated drive and as a USB drive; run as an
// unprivileged user, since file modes do not bind root) and the fault plan's `protect`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

// Exit 2 and "The disk is write-protected." said once, with no FAT warning after it.
void ExpectRefusedAsWriteProtectedOnce(const RunResult& run) {
  EXPECT_EQ(run.exitCode, 2) << run.err << run.out;
  const std::string line = "sectorix: The disk is write-protected.\n";
  const std::size_t at = run.err.find(line);
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("File Allocation Table"), std::string::npos) << run.err;
}

struct Way {
  const char* name;
  std::vector<std::string> drive;  // the drive operand and its options, "disk.img" the disk
  bool readOnlyFile;               // the image file is made read-only (else the plan protects)
};

struct Command {
  const char* name;
  std::vector<std::string> args;  // before the drive
  bool emptyDisk;                 // on a disk without files (else the demo disk)
};

const Way kWays[] = {
    {"read-only image on the volume path", {"disk.img"}, true},
    {"read-only --sim image", {"--sim", "disk.img"}, true},
    {"read-only --sim image as a USB drive", {"--sim", "disk.img", "--sim-usb"}, true},
    {"--sim with the plan's protect", {"--sim", "disk.img", "--faults", "protect.plan"}, false},
    {"--sim-usb with the plan's protect",
     {"--sim", "disk.img", "--faults", "protect.plan", "--sim-usb"},
     false},
};

const Command kCommands[] = {
    {"scan --preset test", {"scan", "--preset", "test"}, false},
    {"format", {"format"}, true},
    {"format --quick", {"format", "--quick"}, true},
    {"load", {"load", "--yes", "in.sav"}, true},
};

TEST(WriteProtectedDisk, EndsEveryWritingCommandAtItsFirstWrite) {
  const Image demo = DemoImage();
  for (const Way& way : kWays) {
    for (const Command& command : kCommands) {
      SCOPED_TRACE(std::string(way.name) + ": " + command.name);
      TempDir dir;
      const Image disk = command.emptyDisk ? EmptiedImage(demo) : demo;
      dir.Write("disk.img", disk);
      dir.Write("in.sav", SavedImageOf(demo));
      dir.Write("in.sav.map", "0 +\n0 0x168000 +\n");  // as a complete save leaves it
      dir.Write("protect.plan", "protect\n");
      if (way.readOnlyFile) {
        ASSERT_EQ(chmod(dir.File("disk.img").c_str(), 0444), 0);
      }
      ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);  // the report and the trace go here
      std::vector<std::string> args = command.args;
      args.insert(args.end(), way.drive.begin(), way.drive.end());
      for (const char* a : {"--speed", "0", "--quiet", "--trace", "trace.txt", "--json", "r.json"})
        args.push_back(a);
      const RunResult run = RunSectorixUnprivileged(args, dir.Path());

      ASSERT_NO_FATAL_FAILURE(ExpectRefusedAsWriteProtectedOnce(run));
      EXPECT_NE(run.out.find(": failed\n"), std::string::npos) << run.out;
      const nlohmann::json report = nlohmann::json::parse(dir.Read("r.json"), nullptr, false);
      ASSERT_TRUE(report.is_object()) << dir.Read("r.json");
      EXPECT_EQ(report["outcome"], "failed");
      EXPECT_EQ(report["sectors"]["unreadable"], 0);
      EXPECT_EQ(report["sectors"]["good"], 0);
      EXPECT_TRUE(report["damaged_files"].empty()) << report.dump();
      EXPECT_TRUE(dir.Read("disk.img") == disk) << "the protected disk changed";

      // One write reached the drive, refused; after it nothing is written and no further
      // sector is tried: only the reload after a format or a load reads the FAT again.
      const std::vector<Request> trace = ParseTrace(dir.Read("trace.txt"));
      std::size_t refused = trace.size();
      int writes = 0;
      for (std::size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].function != kFnWrite && trace[i].function != kFnFormat) continue;
        ++writes;
        EXPECT_EQ(trace[i].status, 0x03);
        if (refused == trace.size()) refused = i;
      }
      EXPECT_EQ(writes, 1);
      ASSERT_LT(refused, trace.size());
      const bool scan = command.args[0] == "scan";
      for (std::size_t i = refused + 1; i < trace.size(); ++i) {
        if (trace[i].function == kFnReset) continue;
        EXPECT_FALSE(scan) << "the scan went on to sector " << trace[i].First();
        EXPECT_LE(trace[i].Last(), 33) << "sector " << trace[i].First() << " tried";
      }
      // Not minutes of retries over every sector: the simulated drive's time stays short.
      if (way.drive[0] == "--sim") {
        EXPECT_LT(report["drive_time_ms"].get<double>(), 3000.0);
      }
    }
  }
}

// Marks found by a command that only reads: the FAT write-back at its end is refused, which the
// command says once in the same words (not "Can't write disk File Allocation Table"); the
// sector truly bad is still counted, the outcome is "failed", exit 2, and nothing is written.
TEST(WriteProtectedDisk, RefusesTheMarksOfAScanOrASaveInItsOwnWords) {
  const Image demo = DemoImage();
  struct Marking {
    Command command;
    // The fix preset tests whole transfers, not narrowed down; the save narrows down to the
    // sector, found unreadable.
    const char* counted;
    int sectors;
  };
  const Marking markings[] = {
      {{"scan --preset fix", {"scan", "--preset", "fix"}, false}, "in_failed_transfers", 18},
      {{"save --mark-bad", {"save", "--mark-bad"}, false}, "unreadable", 1},
  };
  for (const char* usb : {"", "--sim-usb"}) {
    for (const auto& [command, counted, sectors] : markings) {
      SCOPED_TRACE(std::string(command.name) + " " + usb);
      TempDir dir;
      dir.Write("disk.img", demo);
      dir.Write("plan.txt", "protect\nbad 1500\n");  // a free sector the command marks
      std::vector<std::string> args = command.args;
      for (const char* a : {"--sim", "disk.img", "--faults", "plan.txt", "--speed", "0", "--quiet",
                            "--trace", "trace.txt", "--json", "r.json"})
        args.push_back(a);
      if (*usb) args.push_back(usb);
      if (command.args[0] == "save") args.insert(args.begin() + 2, "out.img");
      const RunResult run = RunSectorix(args, dir.Path());

      ASSERT_NO_FATAL_FAILURE(ExpectRefusedAsWriteProtectedOnce(run));
      const nlohmann::json report = nlohmann::json::parse(dir.Read("r.json"), nullptr, false);
      ASSERT_TRUE(report.is_object()) << dir.Read("r.json");
      EXPECT_EQ(report["outcome"], "failed");
      EXPECT_EQ(report["sectors"][counted], sectors);
      EXPECT_TRUE(dir.Read("disk.img") == demo) << "the protected disk changed";
      // The FAT's first write, refused, is the only one.
      int writes = 0;
      for (const Request& r : ParseTrace(dir.Read("trace.txt"))) {
        if (r.function != kFnWrite && r.function != kFnFormat) continue;
        ++writes;
        EXPECT_EQ(r.status, 0x03);
        EXPECT_EQ(r.First(), 2);
      }
      EXPECT_EQ(writes, 1);
    }
  }
}

}  // namespace
}  // namespace sx::testing::matrix
