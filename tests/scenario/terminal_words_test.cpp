// The terminal commands as a script or a user at a shell meets them, run as the real binary on
// the simulated floppy and USB drives: the image kind each name asks for (compared with the disk
// mkfs.fat and mcopy made, and read back by mdir), the words of the refusals, the short options,
// --speed as a factor of the real drive's speed, and the progress line under script(1).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/image_bytes.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr std::size_t kDiskBytes = 1474560;
const std::string kSavedMagic = "SCTRX-Saved Disk Image";

// A number field of the JSON report ("drive_time_ms": 123.4).
double JsonNumber(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\": ");
  return at == std::string::npos ? -1 : std::stod(json.substr(at + name.size() + 4));
}

class TerminalWords : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mcopy", "mdir", "script"}))
      GTEST_SKIP() << "dosfstools, mtools or script missing";
    ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(image.Put("::/LETTER.TXT", 9000, 1));
  }
  std::string Dir() const { return image.Path().substr(0, image.Path().rfind('/')); }
  std::string File(const std::string& name) const { return Dir() + "/" + name; }
  // The simulated drive on the image, the drive kind, and no waiting unless `speed` says.
  std::vector<std::string> Drive(std::vector<std::string> args,
                                 const std::string& speed = "0") const {
    args.insert(args.end(), {"--sim", image.Path(), "--speed", speed});
    if (*GetParam()) args.push_back(GetParam());
    return args;
  }
  RunResult Run(std::vector<std::string> args) {
    return RunSectorix(Drive(std::move(args)), Dir());
  }
  // The command line for a shell, the simulated drive's arguments included.
  std::string Shell(const std::vector<std::string>& args, const std::string& speed = "0") const {
    std::string line = SECTORIX_BINARY;
    for (const std::string& a : Drive(args, speed))
      line += " " + a;
    return line;
  }

  MtoolsImage image;
};

TEST_P(TerminalWords, OutIsRawUnlessItsNameOrFormatSaysSaved) {
  struct Case {
    const char* name;
    std::vector<std::string> format;
    bool saved;
  };
  const std::string disk = ReadFileBytes(image.Path());
  for (const Case& c :
       {Case{"out.img", {}, false}, Case{"out.IMA", {}, false}, Case{"out.raw", {}, false},
        Case{"out.bin", {}, false}, Case{"out.dsk", {}, false}, Case{"out.vfd", {}, false},
        Case{"out.flp", {}, false}, Case{"out", {}, false}, Case{"out.sav", {}, true},
        Case{"OUT.SAV", {}, true}, Case{"sav.ima", {"--format", "sav"}, true},
        Case{"raw.Sav", {"--format", "raw"}, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"save", "--quiet", "--json", File("r.json")};
    args.insert(args.end(), c.format.begin(), c.format.end());
    args.push_back(File(c.name));
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string out = ReadFileBytes(File(c.name));
    if (c.saved) {
      EXPECT_EQ(out.substr(0, kSavedMagic.size()), kSavedMagic);
      EXPECT_TRUE(out.substr(31) == disk) << "not the disk's bytes after the header";
    } else {
      EXPECT_TRUE(out == disk) << "not the disk's bytes alone";
      EXPECT_EQ(RunShell("mdir -i " + File(c.name) + " -b ::/").output, "::/LETTER.TXT\n");
    }
  }
  // A rescue continues only in an image of the kind asked for.
  RunResult r = Run({"save", "--quiet", "--format", "sav", File("out.dsk")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("is a raw image, not a saved one (give --format raw"), std::string::npos)
      << r.err;

  // The load reads by the same rule: a raw image under any name, a saved one by its name or
  // --format sav, and a saved image taken for a raw one is named for what it is.
  const ToolRun other = RunShell("cp " + image.Path() + " " + File("other.dsk") + " && mcopy -i " +
                                 File("other.dsk") + " " + File("r.json") + " ::/OTHER.TXT");
  ASSERT_EQ(other.exitCode, 0) << other.output;
  r = Run({"load", "--yes", "--quiet", File("other.dsk")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(ReadFileBytes(image.Path()) == ReadFileBytes(File("other.dsk")));
  EXPECT_EQ(RunShell("mdir -i " + image.Path() + " -b ::/").output,
            "::/LETTER.TXT\n::/OTHER.TXT\n");
  ASSERT_EQ(RunShell("cp " + File("OUT.SAV") + " " + File("saved.bak")).exitCode, 0);
  r = Run({"load", "--yes", "--quiet", File("saved.bak")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("saved.bak is a saved image, not a raw one: give --format sav"),
            std::string::npos)
      << r.err;
  r = Run({"load", "--yes", "--quiet", "--format", "sav", File("saved.bak")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(ReadFileBytes(image.Path()) == disk);
}

TEST_P(TerminalWords, RefusalsSayWhatIsWrongInWords) {
  const std::string commands = "the commands are scan, save, load, format, files, map, merge";
  // A mistyped command, alone or with a drive and an OUT: neither a window nor a drive.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sav"}, {"sav", "/dev/fd0", "out.img"}, {"Scan", "--demo"}}) {
    const RunResult r = RunSectorix(args, Dir());
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_EQ(r.err.rfind("sectorix: unknown command '" + args[0] + "'; " + commands + "\n", 0), 0u)
        << r.err;
  }
  // A drive or an image named by a plain word that exists is opened, as ever.
  ASSERT_EQ(RunShell("cp " + image.Path() + " " + File("floppy")).exitCode, 0);
  { std::ofstream(File("s.txt")) << "wait 10\n"; }
  RunResult r = RunSectorix({"floppy", "--script", "s.txt"}, Dir());
  EXPECT_EQ(r.exitCode, 0) << r.err;

  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : {
           Case{{"scan", "--speed", "101"}, "scan: --speed must be a number from 0 to 100\n"},
           Case{{"scan", "--speed", "fast"}, "scan: --speed must be a number from 0 to 100\n"},
           Case{{"save", "-r", "-1", "o.img"},
                "save: --retries must be a whole number from 0 to 9999\n"},
           Case{{"save", "--retries", "10000", "o.img"},
                "save: --retries must be a whole number from 0 to 9999\n"},
           Case{{"scan", "--step", "4"}, "scan: --step must be 18, 9, 3 or 1\n"},
           Case{{"scan", "--preset", "repair"}, "scan: --preset must be fix or test\n"},
           Case{{"save", "--format", "dsk", "o.img"}, "save: --format must be raw or sav\n"},
           Case{{"scan", "--tracks", "5-2"},
                "scan: --tracks must be a range A-B of tracks from 0 to 79\n"},
           Case{{"scan", "--frobnicate"}, "scan: unknown option '--frobnicate'\n"},
           Case{{"format", "-r", "3"}, "format: unknown option '-r'\n"},
       }) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, "--demo");
    r = RunSectorix(args, Dir());
    EXPECT_EQ(r.exitCode, 1) << c.says;
    EXPECT_EQ(r.err.rfind(std::string("sectorix: ") + c.says, 0), 0u) << r.err;
  }
  r = RunSectorix({"save", "--demo", "o.img", "-j"}, Dir());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("sectorix: save: --json needs a value\n", 0), 0u) << r.err;
  // The window's own command line says the speed range the same way.
  r = RunSectorix({"--demo", "--speed", "200", "--script", "s.txt"}, Dir());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("sectorix: --speed must be a number from 0 to 100\n", 0), 0u) << r.err;
}

TEST_P(TerminalWords, ShortOptionsVersionAndHelpInEveryCommand) {
  // -q -j FILE -r N on a save; -y on a load.
  { std::ofstream(File("plan.txt")) << "bad 2000\n"; }
  RunResult r = Run({"save", "-q", "-r", "2", "-j", File("r.json"), "--faults", File("plan.txt"),
                     "--trace", File("t.txt"), File("out.img")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_EQ(r.out.find("track"), std::string::npos) << r.out;
  EXPECT_NE(ReadFileBytes(File("r.json")).find("\"operation\": \"save\""), std::string::npos);
  // -r 2: the dead sector is read three times in all. The read pass's transfer stopped at it
  // (one read); the two retry passes read it alone.
  std::istringstream trace(ReadFileBytes(File("t.txt")));
  int readsOfDead = 0, readsReachingDead = 0;
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    std::string tick, op;
    int count = 0, track = 0, head = 0, sector = 0;
    fields >> tick >> op >> count >> track >> head >> sector;
    const int first = track * 36 + head * 18 + sector;
    readsOfDead += op == "02" && count == 1 && first == 2000;
    readsReachingDead += op == "02" && first <= 2000 && 2000 < first + count;
  }
  EXPECT_EQ(readsOfDead, 2) << ReadFileBytes(File("t.txt"));
  EXPECT_EQ(readsReachingDead, 3) << ReadFileBytes(File("t.txt"));
  r = Run({"load", "-y", "-q", File("out.img")});
  EXPECT_NE(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("-> OK (--yes)"), std::string::npos) << r.err;

  for (const char* command : {"scan", "save", "load", "format", "files"}) {
    SCOPED_TRACE(command);
    r = RunSectorix({command, "--version"}, Dir());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("sectorix ", 0), 0u) << r.out;
    r = RunSectorix({command, "--help"}, Dir());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* flag : {"-q,--quiet", "-j,--json", "--version", "--speed"})
      EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
  }
  EXPECT_NE(RunSectorix({"save", "--help"}, Dir()).out.find("-r,--retries"), std::string::npos);
  EXPECT_NE(RunSectorix({"load", "--help"}, Dir()).out.find("-y,--yes"), std::string::npos);
}

TEST_P(TerminalWords, SpeedIsTimesTheRealDrivesSpeed) {
  // Two tracks take some 2.8 s of the drive's time: at 20 a twentieth of it, at 1 all of it.
  for (const auto& [speed, least, most] :
       std::vector<std::tuple<std::string, double, double>>{{"20", 0.0, 0.25}, {"1", 0.95, 3}}) {
    SCOPED_TRACE("--speed " + speed);
    const RunResult r = RunSectorix(
        Drive({"scan", "--quiet", "--tracks", "0-1", "--json", File("speed.json")}, speed), Dir());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string json = ReadFileBytes(File("speed.json"));
    const double drive = JsonNumber(json, "drive_time_ms"),
                 elapsed = JsonNumber(json, "elapsed_ms");
    EXPECT_GT(drive, 1500) << json;
    EXPECT_GE(elapsed, least * drive) << json;
    EXPECT_LE(elapsed, most * drive) << json;
  }
}

// The progress line's redraws under script(1), split at each carriage return or line end.
std::vector<std::string> Redraws(const std::string& output) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : output) {
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

TEST_P(TerminalWords, TheProgressLineMakesWayEndsAt100AndItsClocksRun) {
  // The FAT cannot be written once every side is formatted: the message comes while the line
  // is shown, on a line of its own; the walk ran through its range, so the last line is 100 %.
  { std::ofstream(File("fat.txt")) << "bad 5 write\n"; }
  ToolRun terminal =
      RunShell("script -qec '" +
               Shell({"format", "--yes", "--tracks", "70-79", "--faults", File("fat.txt")}) +
               "' /dev/null </dev/null");
  const std::size_t message =
      terminal.output.find("sectorix: ", terminal.output.find("format track"));
  ASSERT_NE(message, std::string::npos) << terminal.output;
  ASSERT_GT(message, 0u);
  EXPECT_TRUE(terminal.output[message - 1] == '\r' || terminal.output[message - 1] == '\n')
      << "the message runs on from the progress line: " << terminal.output;
  const std::vector<std::string> lines = Redraws(terminal.output);
  std::string last;
  for (const std::string& line : lines)
    if (line.find("format track") == 0) last = line;
  EXPECT_NE(last.find("track 79 head 1  100%"), std::string::npos) << terminal.output;
  // Into a pipe too: the last progress line reads 100 %.
  RunResult piped = Run({"scan"});
  ASSERT_EQ(piped.exitCode, 0) << piped.out << piped.err;
  EXPECT_NE(piped.out.find("scan   track 79 head 1  100%"), std::string::npos) << piped.out;

  // A dead sector read again and again: the elapsed clock goes on between the retries.
  { std::ofstream(File("dead.txt")) << "bad 40\n"; }
  terminal = RunShell("script -qec '" +
                      Shell({"save", "--tracks", "1-1", "--retries", "6", "--faults",
                             File("dead.txt"), File("out.img")},
                            "1") +
                      "' /dev/null </dev/null");
  const std::regex shown(R"(retries (\d+)  elapsed (\d\d):(\d\d):(\d\d))");
  long firstRetry = -1, lastRetry = -1;
  for (const std::string& line : Redraws(terminal.output)) {
    std::smatch m;
    if (!std::regex_search(line, m, shown)) continue;
    const long seconds = std::stol(m[2]) * 3600 + std::stol(m[3]) * 60 + std::stol(m[4]);
    if (m[1] == "1" && firstRetry < 0) firstRetry = seconds;
    if (m[1] == "5") lastRetry = seconds;
  }
  ASSERT_GE(firstRetry, 0) << terminal.output;
  EXPECT_GT(lastRetry, firstRetry) << "the clock stood still over the retries: " << terminal.output;
}

TEST_P(TerminalWords, ASummaryThatCannotBeWrittenEndsWithStatus2) {
  const std::string run = Shell({"scan", "--quiet"});
  const std::string status = "echo status=$? >" + File("status");
  // A full device, a pipe whose reader is gone (the sleep lets `true` end first), a closed
  // standard output.
  for (const std::string& script :
       {run + " >/dev/full; " + status, "{ sleep 0.3; " + run + "; " + status + "; } | true",
        run + " >&-; " + status}) {
    SCOPED_TRACE(script);
    { std::ofstream(File("summary.sh")) << script << "\n"; }
    std::remove(File("status").c_str());
    RunShell("sh " + File("summary.sh"));
    EXPECT_EQ(ReadFileBytes(File("status")), "status=2\n");
  }
  // Written whole, the same run ends with 0.
  EXPECT_EQ(Run({"scan", "--quiet"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Drives, TerminalWords, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) {
                           return std::string(*info.param ? "UsbFloppy" : "Floppy");
                         });

}  // namespace
}  // namespace sx::testing
