// What a newcomer's first runs meet: no display, files that cannot be used, text saved with a
// byte-order mark, the --speed range, a missing device, and one image opened twice.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/matrix_process.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

constexpr const char* kNoDisplay =
    "sectorix: no display found (DISPLAY is not set).\n"
    "Run it on a desktop, or use --script FILE for a headless session.\n";
constexpr const char* kBom = "\xEF\xBB\xBF";

TEST(FirstContact, WithoutADisplayTheWindowIsRefusedBeforeTheDrive) {
  TempDir dir;
  const auto environment = EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--demo"}, {"/nonexistent/drive.img"}, {"--test-pattern"}}) {
    const RunResult r = RunSectorix(args, dir.Path(), environment);
    EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, kNoDisplay) << args[0];
  }
  // A headless session needs no display.
  dir.Write("s.txt", "wait 10\n");
  EXPECT_EQ(RunSectorix({"--demo", "--script", "s.txt"}, dir.Path(), environment).exitCode, 0);
}

TEST(FirstContact, ScriptsAndFaultPlansThatCannotBeReadAreRefusedByName) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  dir.Write("s.txt", "wait 10\n");
  struct Case {
    std::vector<std::string> args;
    const char* names;
  };
  for (const Case& c : {
           Case{{"--demo", "--script", "folder"}, "folder"},
           Case{{"--demo", "--script", "missing.txt"}, "missing.txt"},
           Case{{"--demo", "--faults", "folder", "--script", "s.txt"}, "folder"},
           Case{{"--demo", "--faults", "missing.txt", "--script", "s.txt"}, "missing.txt"},
       }) {
    const RunResult r = RunSectorix(c.args, dir.Path());
    EXPECT_EQ(r.exitCode, 2) << c.args[2] << ": " << r.err;
    EXPECT_NE(r.err.find(std::string("cannot read ") + c.names), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("line 0"), std::string::npos) << r.err;
  }
}

TEST(FirstContact, AByteOrderMarkIsAcceptedInScriptsAndFaultPlans) {
  TempDir dir;
  dir.Write("s.txt", std::string(kBom) + "wait 10\ndump d.txt\n");
  dir.Write("plan.txt", std::string(kBom) + "protect\n");
  const RunResult r =
      RunSectorix({"--demo", "--faults", "plan.txt", "--script", "s.txt"}, dir.Path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(dir.Read("d.txt"), "");
  // The mark is dropped only at the very start: elsewhere it is still a stray character.
  dir.Write("late.txt", std::string("wait 10\n") + kBom + "wait 10\n");
  EXPECT_EQ(RunSectorix({"--demo", "--script", "late.txt"}, dir.Path()).exitCode, 3);
}

TEST(FirstContact, SpeedIsAcceptedFrom0To100Only) {
  TempDir dir;
  dir.Write("s.txt", "wait 10\n");
  for (const char* speed : {"0", "0.5", "100"}) {
    const RunResult r = RunSectorix({"--demo", "--speed", speed, "--script", "s.txt"}, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << speed << ": " << r.err;
  }
  for (const char* speed : {"100.5", "1000000", "-1", "inf", "nan", "1e3"}) {
    const RunResult r = RunSectorix({"--demo", "--speed", speed, "--script", "s.txt"}, dir.Path());
    EXPECT_EQ(r.exitCode, 1) << speed;
    EXPECT_NE(r.err.find("--speed must be a number from 0 to 100"), std::string::npos) << r.err;
  }
}

TEST(FirstContact, AMissingDeviceGetsAdviceForItsKind) {
  TempDir dir;
  dir.Write("s.txt", "wait 10\n");
  struct Case {
    const char* drive;
    const char* says;
    const char* neverSays;
  };
  for (const Case& c : {
           Case{"/dev/fd7", "modprobe floppy", "lsblk"},
           Case{"/dev/sdzz", "USB floppy drive", "modprobe"},
           Case{"/dev/nosuchdevice", "lsblk", "modprobe"},
           Case{"nosuch.img", "raw image file", "modprobe"},
       }) {
    const RunResult r = RunSectorix({c.drive, "--script", "s.txt"}, dir.Path());
    EXPECT_EQ(r.exitCode, 2) << c.drive << ": " << r.err;
    EXPECT_NE(r.err.find(std::string("cannot open ") + c.drive), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.neverSays), std::string::npos) << r.err;
  }
}

// An image held by a running instance, through --sim or as a plain image file, is refused to a
// second one either way; `holder` and `second` are the two command lines' drive arguments.
void ExpectSecondInstanceRefused(const std::vector<std::string>& holder,
                                 const std::vector<std::string>& second) {
  TempDir dir;
  const Image demo = DemoImage();
  dir.Write("disk.img", demo);
  // The first instance holds the image while it waits to write into the second pipe.
  ASSERT_TRUE(MakeFifo(dir.File("meet1")) && MakeFifo(dir.File("meet2")));
  dir.Write("first.txt", "dump meet1\ndump meet2\n");
  std::vector<std::string> firstArgs = holder;
  firstArgs.insert(firstArgs.end(), {"--speed", "0", "--script", "first.txt"});
  RunningSectorix first(firstArgs, dir.Path());
  ASSERT_TRUE(first.Started());
  std::string dump;
  ASSERT_TRUE(first.ReadPipe(dir.File("meet1"), dump)) << first.Err();
  dir.Write("second.txt", "wait 10\n");
  std::vector<std::string> secondArgs = second;
  secondArgs.insert(secondArgs.end(), {"--script", "second.txt"});
  const RunResult r = RunSectorix(secondArgs, dir.Path());
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("disk.img is in use by another Sectorix"), std::string::npos) << r.err;
  first.Signal(SIGTERM);
  first.ReadPipe(dir.File("meet2"), dump);
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  // Free again once the holder has ended.
  EXPECT_EQ(RunSectorix(secondArgs, dir.Path()).exitCode, 0);
}

TEST(FirstContact, SimAndPlainImagePathShareTheImageLock) {
  ExpectSecondInstanceRefused({"--sim", "disk.img"}, {"disk.img"});
  ExpectSecondInstanceRefused({"disk.img"}, {"--sim", "disk.img"});
  ExpectSecondInstanceRefused({"disk.img"}, {"disk.img"});
}

}  // namespace
}  // namespace sx::testing::matrix
