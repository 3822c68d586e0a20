// The report of every terminal command on every way it ends, from the real binary on the
// simulated floppy and USB drives: done with and without damage, stopped, refused (a report
// path that cannot be written, no disk, a question refused, OUT the drive itself, a map file
// that cannot be used, another disk) and failed. Each report is held to docs/report.schema.json
// by python3-jsonschema, names its outcome, exit status and a refusal's reason as the command
// said it, and OUT's SHA-256 as sha256sum gives it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_runner.h"
#include "support/image_bytes.h"
#include "support/matrix_process.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kSector = 512;
constexpr int kFirstDataSector = 34;  // mkfs.fat's 1.44 MB layout: one sector a cluster

// python3-jsonschema's verdict on the report at `path`: empty when it holds to the schema.
std::string SchemaErrors(const std::string& path) {
  const ToolRun run = RunShell(
      "python3 -c 'import json,sys,jsonschema; "
      "jsonschema.validate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2])))' '" +
      path + "' " SECTORIX_SOURCE_DIR "/docs/report.schema.json 2>&1 | tail -3");
  return run.output;
}

std::string Sha256Sum(const std::string& path) {
  return RunShell("sha256sum '" + path + "' | cut -c1-64").output.substr(0, 64);
}

// The last message a command printed on standard error, without "sectorix: ".
std::string LastMessage(const std::string& err) {
  const std::size_t at = err.rfind("sectorix: ");
  if (at == std::string::npos) return {};
  std::string message = err.substr(at + 10);
  while (!message.empty() && message.back() == '\n')
    message.pop_back();
  return message;
}

struct Case {
  const char* name;
  std::vector<std::string> args;  // run in the test's directory
  bool drive;                     // the simulated drive over disk.img is added
  int exitStatus;
  const char* outcome;
  const char* reason;  // refused and failed: a part of the reason said; else nothing
};

// The directory of every case: disk.img (mkfs.fat and mcopy: a directory, a letter and a big
// file), plan.txt with a sector of the letter and one of free space dead, and the files the
// commands that take files read.
const Case kCases[] = {
    {"scan, clean", {"scan"}, true, 0, "done", nullptr},
    {"scan, damage", {"scan", "--faults", "plan.txt", "--step", "1"}, true, 4, "done", nullptr},
    {"save, complete", {"save", "whole.sav"}, true, 0, "done", nullptr},
    {"save, damage", {"save", "--faults", "plan.txt", "out.img"}, true, 4, "done", nullptr},
    {"save, OUT is the drive",
     {"save", "disk.img"},
     true,
     2,
     "refused",
     "is the disk being rescued"},
    {"save, OUT another disk's", {"save", "other.img"}, true, 2, "refused", "give --force"},
    {"load", {"load", "--yes", "copy.img"}, true, 0, "done", nullptr},
    {"load, no image", {"load", "--yes", "missing.img"}, true, 2, "refused", "missing.img"},
    {"format, question refused", {"format"}, true, 2, "refused", "give --yes"},
    {"format", {"format", "--yes", "--quick"}, true, 0, "done", nullptr},
    {"scan, write-protected",
     {"scan", "--preset", "test", "--faults", "protect.plan"},
     true,
     2,
     "failed",
     nullptr},
    {"scan, no disk", {"scan", "nodisk/fd0"}, false, 2, "refused", "cannot open nodisk/fd0"},
    {"files, image with damage", {"files", "rescue.img"}, false, 4, "done", nullptr},
    {"files, drive", {"files", "--faults", "plan.txt", "--list"}, true, 4, "done", nullptr},
    {"files, map file unusable",
     {"files", "--map", "broken.map", "rescue.img"},
     false,
     2,
     "refused",
     "cannot use the map file broken.map"},
    {"map", {"map", "rescue.img.map"}, false, 0, "done", nullptr},
    {"map, quiet, no image", {"map", "-q", "alone.map"}, false, 0, "done", nullptr},
    {"map, no map file", {"map", "missing.map"}, false, 2, "refused", "missing.map"},
    {"merge, conflict", {"merge", "rescue.img", "b.img", "merged.img"}, false, 4, "done", nullptr},
    {"merge, another disk",
     {"merge", "rescue.img", "other.img", "merged.img"},
     false,
     2,
     "refused",
     "not merged"},
    {"scan, a value out of its range",
     {"scan", "--step", "7"},
     true,
     1,
     "refused",
     "scan: --step must be 18, 9, 3 or 1"},
    {"save, no OUT", {"save"}, true, 1, "refused", "save: expected OUT (got 0 operands)"},
    {"merge, an unknown option",
     {"merge", "-x", "rescue.img", "b.img", "m.img"},
     false,
     1,
     "refused",
     "merge: unknown option '-x'"},
};

class JsonReport : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mmd", "mcopy", "mshowfat", "sha256sum", "ddrescuelog"}))
      GTEST_SKIP() << "dosfstools, mtools, coreutils or gddrescue missing";
    ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(image.Run("mmd -i {IMG} ::/DOCS"));
    ASSERT_TRUE(image.Put("::/DOCS/LETTER.TXT", 9000, 1));
    ASSERT_TRUE(image.Put("::/BIG.BIN", 200000, 3));
    letter = image.Clusters("/DOCS/LETTER.TXT");
    big = image.Clusters("/BIG.BIN");
    ASSERT_GE(letter.size(), 3u);
    disk = ReadFileBytes(image.Path());
  }

  // A fresh directory holding what every case reads.
  void Lay(const TempDir& dir) const {
    dir.Write("disk.img", disk);
    dir.Write("copy.img", disk);
    dir.Write("plan.txt", "bad " + std::to_string(LetterSector(1)) + "\nbad 2500\n");
    dir.Write("protect.plan", "protect\n");
    // A rescue with a sector of the letter unreadable and the rest of track 79 not read.
    dir.Write("rescue.img", disk);
    const std::int64_t hole = std::int64_t(LetterSector(1) - 1) * kSector;
    dir.Write("rescue.img.map", "0x0 +\n0x0 " + Hex(hole) + " +\n" + Hex(hole) + " 0x200 -\n" +
                                    Hex(hole + kSector) + " " +
                                    Hex(std::int64_t(2844) * kSector - hole - kSector) +
                                    " +\n0x163800 0x4800 ?\n");
    dir.Write("alone.map", ReadFileBytes(dir.File("rescue.img.map")));
    dir.Write("broken.map", "not a map file\n");
    // B: the same disk read whole, one sector of the big file read other than A has it.
    std::string b = disk;
    const std::size_t other = std::size_t(kFirstDataSector + 40 - 1) * kSector;
    b[other] = static_cast<char>(b[other] ^ 0x5A);
    dir.Write("b.img", b);
    dir.Write("b.img.map", "0x0 +\n0x0 0x168000 +\n");
    // Another disk: its boot sector's serial differs.
    std::string otherDisk = disk;
    otherDisk[0x27] = static_cast<char>(otherDisk[0x27] ^ 0x11);
    dir.Write("other.img", otherDisk);
    dir.Write("other.img.map", "0x0 +\n0x0 0x168000 +\n");
  }

  static std::string Hex(std::int64_t n) {
    std::ostringstream s;
    s << "0x" << std::hex << n;
    return s.str();
  }
  int LetterSector(int index) const { return kFirstDataSector + letter[index] - 2; }

  std::vector<std::string> WithDrive(std::vector<std::string> args) const {
    args.insert(args.end(), {"--sim", "disk.img", "--speed", "0"});
    if (*GetParam()) args.push_back(GetParam());
    return args;
  }

  MtoolsImage image;
  std::vector<int> letter, big;
  std::string disk;
};

TEST_P(JsonReport, EveryOutcomeOfEveryCommandWritesItsReport) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Lay(dir);
    std::vector<std::string> args = c.drive ? WithDrive(c.args) : c.args;
    args.insert(args.end(), {"--json", "r.json"});
    const RunResult run = RunSectorix(args, dir.Path());
    EXPECT_EQ(run.exitCode, c.exitStatus) << run.out << run.err;
    ASSERT_TRUE(fs::exists(dir.File("r.json"))) << run.err;
    EXPECT_EQ(SchemaErrors(dir.File("r.json")), "") << dir.Read("r.json");
    const json report = json::parse(dir.Read("r.json"), nullptr, false);
    ASSERT_TRUE(report.is_object()) << dir.Read("r.json");
    EXPECT_EQ(report["operation"], c.args[0]);
    EXPECT_EQ(report["outcome"], c.outcome);
    EXPECT_EQ(report["exit_status"], run.exitCode);
    if (c.reason) {
      // The reason is what the command said last, as it said it (a usage error without the
      // line that points to --help).
      std::string said = LastMessage(run.err);
      if (c.exitStatus == 1) said = said.substr(0, said.find('\n'));
      EXPECT_EQ(report.value("reason", ""), said) << run.err;
      EXPECT_NE(report.value("reason", "").find(c.reason), std::string::npos) << report.dump(2);
    }
    if (std::string(c.outcome) == "done") {
      EXPECT_FALSE(report.contains("reason"));
    }
    // The disk's format, from the drive's geometry.
    EXPECT_EQ(report["disk_format"]["name"], "1.44 MB");
    EXPECT_EQ(report["disk_format"]["sectors_per_side"], 18);
    // OUT as the command left it: its SHA-256 as sha256sum gives it, and whether it is whole.
    if (report.contains("out")) {
      const std::string out = dir.File(report["out"]["path"].get<std::string>());
      EXPECT_EQ(report["out"]["map_file"], report["out"]["path"].get<std::string>() + ".map");
      if (fs::exists(out)) {
        EXPECT_EQ(report["out"]["sha256"], Sha256Sum(out));
        EXPECT_EQ(report["out"]["complete"], Listed(out + ".map", '+').size() == 2880u);
      } else {
        EXPECT_TRUE(report["out"]["sha256"].is_null());
        EXPECT_EQ(report["out"]["complete"], false);
      }
    }
  }
}

// `disk` with clusters marked bad (0xFF7) in both FAT copies (sectors 2..10 and 11..19).
std::string MarkedBad(std::string disk, const std::vector<int>& clusters) {
  for (const int fat : {1, 10})
    for (const int c : clusters) {
      const std::size_t at = std::size_t(fat) * kSector + std::size_t(c) * 3 / 2;
      auto& lo = reinterpret_cast<unsigned char&>(disk[at]);
      auto& hi = reinterpret_cast<unsigned char&>(disk[at + 1]);
      if (c % 2 == 0) {
        lo = 0xF7;
        hi = static_cast<unsigned char>((hi & 0xF0) | 0x0F);
      } else {
        lo = static_cast<unsigned char>((lo & 0x0F) | 0x70);
        hi = 0xFF;
      }
    }
  return disk;
}

// Each sector of the list says why it is there: unreadable, not read, skipped (marked bad in
// the FAT and jumped), or a FAT sector whose twin stands in.
TEST_P(JsonReport, BadSectorsCarryTheirStatus) {
  struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    bool drive;
    std::map<int, std::string> statuses;  // every sector listed, with its status
  };
  const int s1 = LetterSector(1), s2 = LetterSector(2);
  // Two free clusters far from the files, marked bad.
  const int bad = kFirstDataSector + 1000 - 2;
  const std::vector<StatusCase> cases = {
      {"save, a dead sector of a file",
       {"save", "--faults", "one.plan", "out.img"},
       true,
       {{s1, "unreadable"}}},
      {"files, a map file's sectors unreadable and not read",
       {"files", "holes.img"},
       false,
       {{s1, "unreadable"}, {s2, "not_read"}}},
      {"save, a FAT sector whose twin stands in",
       {"save", "--faults", "fat1.plan", "out.img"},
       true,
       {{3, "twin"}}},
      {"save, a FAT sector and its twin",
       {"save", "--faults", "fats.plan", "out.img"},
       true,
       {{3, "unreadable"}, {12, "unreadable"}}},
      {"save --skip-free over clusters marked bad",
       {"save", "--skip-free", "--sim", "marked.img", "--speed", "0", "out.img"},
       false,
       {{bad, "skipped"}, {bad + 1, "skipped"}}},
      {"save over clusters marked bad, reading them",
       {"save", "--sim", "marked.img", "--speed", "0", "out.img"},
       false,
       {}},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Lay(dir);
    dir.Write("one.plan", "bad " + std::to_string(s1) + "\n");
    dir.Write("fat1.plan", "bad 3\n");
    dir.Write("fats.plan", "bad 3\nbad 12\n");
    dir.Write("marked.img", MarkedBad(disk, {1000, 1001}));
    dir.Write("holes.img", disk);
    const std::int64_t a = std::int64_t(s1 - 1) * kSector;
    const std::int64_t b = std::int64_t(s2 - 1) * kSector;
    dir.Write("holes.img.map", "0x0 +\n0x0 " + Hex(a) + " +\n" + Hex(a) + " 0x200 -\n" + Hex(b) +
                                   " 0x200 ?\n" + Hex(b + kSector) + " " +
                                   Hex(0x168000 - b - kSector) + " +\n");
    std::vector<std::string> args = c.drive ? WithDrive(c.args) : c.args;
    if (!c.drive && *GetParam() && c.args[0] == "save") args.push_back(GetParam());
    args.insert(args.end(), {"--json", "r.json"});
    const RunResult run = RunSectorix(args, dir.Path());
    EXPECT_EQ(SchemaErrors(dir.File("r.json")), "") << dir.Read("r.json");
    const json report = json::parse(dir.Read("r.json"), nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.err << dir.Read("r.json");
    std::map<int, std::string> listed;
    for (const json& sector : report["bad_sectors"])
      listed[sector["sector"].get<int>()] = sector["status"].get<std::string>();
    EXPECT_EQ(listed, c.statuses) << report["bad_sectors"].dump(2);
  }
}

// A file whose chain runs through a FAT sector lost in both copies loses everything from the
// byte where the chain is lost to its end: one range, where mshowfat's chain says.
TEST_P(JsonReport, AFileWhoseChainIsLostLosesItsTail) {
  TempDir dir;
  Lay(dir);
  dir.Write("fats.plan", "bad 3\nbad 12\n");  // the second sector of each FAT copy
  const RunResult run = RunSectorix(
      WithDrive({"save", "--faults", "fats.plan", "-j", "r.json", "out.img"}), dir.Path());
  EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
  // The first cluster of the chain whose entry lies (in part) in the lost bytes 512..1023 of
  // the table: its successor is unknown, so the bytes after it are lost.
  std::size_t known = 0;
  while (known < big.size() && big[known] * 3 / 2 + 1 < kSector)
    ++known;
  ASSERT_LT(known, big.size()) << "the file does not reach the lost FAT sector";
  const std::int64_t first = std::int64_t(known + 1) * kSector;
  const json report = json::parse(dir.Read("r.json"), nullptr, false);
  ASSERT_TRUE(report.is_object()) << dir.Read("r.json");
  json bigEntry;
  for (const json& f : report["damaged_files"])
    if (f["path"] == "/BIG.BIN") bigEntry = f;
  ASSERT_TRUE(bigEntry.is_object()) << report["damaged_files"].dump(2);
  EXPECT_EQ(bigEntry["lost_ranges"],
            json::parse("[{\"first\": " + std::to_string(first) + ", \"last\": 199999}]"))
      << bigEntry.dump(2);
  EXPECT_NE(run.out.find("/BIG.BIN (200000 bytes): lost bytes " + std::to_string(first) +
                         "-199999; chain unknown after byte " + std::to_string(first)),
            std::string::npos)
      << run.out;
}

// A report that cannot be written ends the command before it touches the drive or OUT: no
// trace line, no OUT, no map file, exit 2 with the reason.
TEST_P(JsonReport, AReportPathThatCannotBeWrittenEndsTheCommandAtOnce) {
  TempDir dir;
  Lay(dir);
  ASSERT_EQ(mkdir(dir.File("taken").c_str(), 0755), 0);
  ASSERT_EQ(symlink("disk.img", dir.File("alias.json").c_str()), 0);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"nodir/r.json", "cannot write the report nodir/r.json: No such file or directory"},
      {"taken", "cannot write the report taken: Is a directory"},
      // The drive's own file, also through a link: never written over by the report.
      {"disk.img", "the report disk.img would write over disk.img"},
      {"alias.json", "the report alias.json would write over disk.img"},
  };
  for (const auto& [path, said] : cases) {
    SCOPED_TRACE(path);
    const RunResult run = RunSectorix(
        WithDrive({"save", "--trace", "trace.txt", "--json", path, "out.img"}), dir.Path());
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_EQ(run.err, "sectorix: " + said + "\n");
    EXPECT_EQ(run.out, "");
    for (const char* made : {"trace.txt", "out.img", "out.img.map", "out.img.lock"})
      EXPECT_FALSE(fs::exists(dir.File(made))) << made;
    EXPECT_EQ(dir.Read("disk.img"), disk);
  }
  // OUT's map file and a merge's sources are no report either.
  for (const std::vector<std::string>& args :
       {WithDrive({"save", "-j", "rescue.img.map", "rescue.img"}),
        std::vector<std::string>{"merge", "-j", "b.img.map", "rescue.img", "b.img", "m.img"}}) {
    const std::string before = dir.Read(args[2]);
    const RunResult run = RunSectorix(args, dir.Path());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(dir.Read(args[2]), before) << args[2];
  }
}

// --json -: the report alone on standard output, the summary (and the grid) on standard error.
TEST_P(JsonReport, ADashWritesTheReportToStandardOutputAndTheSummaryToStandardError) {
  TempDir dir;
  Lay(dir);
  const RunResult run = RunSectorix(
      WithDrive({"save", "--faults", "plan.txt", "--grid", "-j", "-", "out.img"}), dir.Path());
  EXPECT_EQ(run.exitCode, 4) << run.err;
  const json report = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << run.out;
  dir.Write("r.json", run.out);
  EXPECT_EQ(SchemaErrors(dir.File("r.json")), "") << run.out;
  EXPECT_EQ(report["outcome"], "done");
  EXPECT_NE(run.err.find("save disk.img: done\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("/DOCS/LETTER.TXT (9000 bytes): lost bytes 512-1023"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("h1 s18  "), std::string::npos) << run.err;
  for (const char* command : {"map", "merge"}) {
    SCOPED_TRACE(command);
    const RunResult other =
        std::string(command) == "map"
            ? RunSectorix({"map", "-j", "-", "rescue.img.map"}, dir.Path())
            : RunSectorix({"merge", "-j", "-", "rescue.img", "b.img", "m.img"}, dir.Path());
    EXPECT_TRUE(json::parse(other.out, nullptr, false).is_object()) << other.out;
    EXPECT_NE(other.err.find("sectors read"), std::string::npos) << other.err;
  }
}

// A stop signal in the middle of a save: the report says stopped, with exit status 143.
TEST_P(JsonReport, AStoppedSaveWritesItsReport) {
  TempDir dir;
  Lay(dir);
  std::vector<std::string> args = {"save",    "--quiet",   "--sim",  "disk.img", "--speed", "3",
                                   "--trace", "trace.txt", "--json", "r.json",   "out.img"};
  if (*GetParam()) args.push_back(GetParam());
  matrix::RunningSectorix running(args, dir.Path());
  ASSERT_TRUE(running.Started());
  // Under way: a few sectors read.
  for (int i = 0; i < 1200 && ReadFileBytes(dir.File("trace.txt")).size() < 400; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Wait(), 128 + SIGTERM) << running.Err();
  EXPECT_EQ(SchemaErrors(dir.File("r.json")), "") << dir.Read("r.json");
  const json report = json::parse(dir.Read("r.json"), nullptr, false);
  ASSERT_TRUE(report.is_object()) << dir.Read("r.json");
  EXPECT_EQ(report["outcome"], "stopped");
  EXPECT_EQ(report["exit_status"], 128 + SIGTERM);
  EXPECT_GT(report["sectors"]["not_read"].get<int>(), 0);
  EXPECT_EQ(report["out"]["sha256"], Sha256Sum(dir.File("out.img")));
  EXPECT_EQ(report["out"]["complete"], false);
}

INSTANTIATE_TEST_SUITE_P(Drives, JsonReport, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) { return *info.param ? "UsbFloppy" : "Floppy"; });

}  // namespace
}  // namespace sx::testing
