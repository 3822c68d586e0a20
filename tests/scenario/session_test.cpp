// Whole headless sessions of the real binary: command line, script, dump, exit codes.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/binary_runner.h"

namespace sx::testing {
namespace {

TEST(Session, DumpAtStartHoldsTheStartValues) {
  TempDir dir;
  dir.Write("s.txt", "dump start.txt\n");
  RunResult r = RunSectorix({"--demo", "--script", "s.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string dump = dir.Read("start.txt");
  struct Field {
    const char* name;
    const char* value;
  };
  for (Field f :
       {Field{"ActiveOperation", "0"}, Field{"SelectedMode", "1"}, Field{"CurrentView", "3"},
        Field{"SectorsPerRead", "1"}, Field{"StartPosition", "1"}, Field{"EndPosition", "80"},
        Field{"RetryCounter", "200"}, Field{"RetryLimit", "0"}, Field{"SavedFileName", "SCTRX.SAV"},
        Field{"FatChanged", "0"}, Field{"ScanOptions", "0 0 -1 -1 0 0 0 -1 0 0"},
        Field{"FormatOptions", "-1 0 -1 -1 0 0"}, Field{"RecoverOptions", "-1 0 0 -1 -1"},
        Field{"EditOptions", "0 0 -1 0 0 0 0 0 0"},
        Field{"ScanUserOptions", "0 0 -1 -1 0 0 0 -1 0 0"}, Field{"EditTrack", "0"},
        Field{"EditHead", "0"}, Field{"EditSector", "0"}})
    EXPECT_EQ(DumpField(dump, f.name), f.value) << f.name;
  EXPECT_EQ(DumpField(dump, "SectorArea"), std::string(2880, '3'));
  EXPECT_EQ(DumpField(dump, "SectorTest"), std::string(2880, '1'));
  EXPECT_EQ(DumpField(dump, "SectorHeld"), std::string(2880, '0'));
  EXPECT_EQ(DumpField(dump, "SectorFat").size(), 2880u * 2 - 1);
  // Field order is part of the format.
  EXPECT_LT(dump.find("ActiveOperation"), dump.find("SelectedMode"));
  EXPECT_LT(dump.find("SectorHeld"), dump.find("SectorFat"));
}

TEST(Session, ScriptAndCommandLineErrorsGiveTheirExitCodes) {
  TempDir dir;
  dir.Write("bad.txt", "wait 10\nwait 1x\n");
  dir.Write("about.txt", "wait 5\nscreenshot about a.png\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  for (const Case& c : {
           Case{{"--demo", "--script", "bad.txt"}, 3, "line 2"},
           Case{{"--demo", "--script", "about.txt"}, 3, "script line 2"},
           Case{{"--demo", "--script", "missing.txt"}, 3, "missing.txt"},
           Case{{"--bogus"}, 1, "--bogus"},
           Case{{"--demo", "--sim", "x.img"}, 1, "exclude"},
           Case{{"--faults", "plan.txt"}, 1, "--faults"},
           Case{{"--speed", "fast"}, 1, "--speed"},
           Case{{"--start-tick"}, 1, "--start-tick"},
           Case{{"--local-time", "2000-13-01 00:00:00"}, 1, "--local-time"},
       }) {
    RunResult r = RunSectorix(c.args, dir.Path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.png")));
}

TEST(Session, HelpAndVersion) {
  TempDir dir;
  RunResult help = RunSectorix({"--help"}, dir.Path());
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--demo", "--sim", "--faults", "--speed", "--volume", "--trace",
                             "--dump", "--script", "--start-tick", "--local-time",
                             "--print-window-id", "--scale", "--export-img", "--import-img"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  RunResult version = RunSectorix({"--version"}, dir.Path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("sectorix ", 0), 0u);
}

}  // namespace
}  // namespace sx::testing
