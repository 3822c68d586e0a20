// What the program refuses to touch: a --sim image another instance holds, a saved-image path
// that is not a regular file (a device, a directory, a link to either), and help opened without
// a shell.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "support/binary_runner.h"
#include "support/matrix_process.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

namespace fs = std::filesystem;

constexpr ClientPoint kHelp = {450, kBarTop + 12};

TEST(Safety, ASecondInstanceOnTheSameSimImageIsRefused) {
  TempDir dir;
  const Image demo = DemoImage();
  dir.Write("disk.img", demo);
  ASSERT_TRUE(MakeFifo(dir.File("meet1")) && MakeFifo(dir.File("meet2")));
  // The first instance scans and stops at the pipes in the middle of the scan: once the first
  // pipe is read it holds the image, and it waits at the second.
  dir.Write("first.txt", PressGo() + "wait 5000\ndump meet1\ndump meet2\nwait 100000\n");
  RunningSectorix first({"--sim", "disk.img", "--speed", "0", "--script", "first.txt"}, dir.Path());
  ASSERT_TRUE(first.Started());
  std::string midDump;
  ASSERT_TRUE(first.ReadPipe(dir.File("meet1"), midDump)) << first.Err();
  EXPECT_EQ(DumpField(midDump, "ActiveOperation"), "1");
  dir.Write("second.txt", PressGo() + "waitidle\n");
  RunResult second = RunSectorix({"--sim", "disk.img", "--speed", "0", "--trace",
                                  "second-trace.txt", "--script", "second.txt"},
                                 dir.Path());
  EXPECT_EQ(second.exitCode, 2) << second.err;
  EXPECT_NE(second.err.find("disk.img"), std::string::npos) << second.err;
  EXPECT_EQ(dir.Read("second-trace.txt"), "") << "the refused instance reached the drive";
  first.Signal(SIGTERM);
  std::string ignored;
  first.ReadPipe(dir.File("meet2"), ignored);
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  EXPECT_TRUE(dir.Read("disk.img") == demo);
  // Once the first has ended, the image is free again.
  dir.Write("third.txt", "wait 10\n");
  EXPECT_EQ(RunSectorix({"--sim", "disk.img", "--script", "third.txt"}, dir.Path()).exitCode, 0);
}

// A save to `name` (typed into the file-name prompt): the dialogs it shows and the requests
// it made.
struct SaveTry {
  RunResult result;
  std::vector<Request> trace;
  std::string dump;
};

SaveTry SaveTo(const TempDir& dir, const std::string& name, bool expectRefusal) {
  std::string script = "input " + name + "\n";
  if (expectRefusal) script += "answer OK\n";
  script += Click(kTabRecover) + Click(kRecoverFileName) + PressGo() + "waitidle\n";
  dir.Write("save.txt", script);
  SaveTry t;
  t.result = RunSectorix({"--sim", "disk.img", "--speed", "0", "--trace", "trace.txt", "--dump",
                          "dump.txt", "--script", "save.txt"},
                         dir.Path());
  t.trace = ParseTrace(dir.Read("trace.txt"));
  t.dump = dir.Read("dump.txt");
  return t;
}

TEST(Safety, ASavedImagePathThatIsNoRegularFileIsRefused) {
  TempDir dir;
  const Image demo = DemoImage();
  dir.Write("disk.img", demo);
  fs::create_directory(dir.File("folder"));
  fs::create_symlink(dir.File("folder"), dir.File("to-folder"));
  fs::create_symlink("/dev/null", dir.File("to-null"));
  for (const std::string& name :
       {std::string("/dev/null"), dir.File("folder"), dir.File("to-folder"), dir.File("to-null"),
        std::string("to-folder")}) {
    SCOPED_TRACE(name);
    const SaveTry t = SaveTo(dir, name, true);
    ASSERT_EQ(t.result.exitCode, 0) << t.result.err << t.result.out;
    EXPECT_EQ(DumpField(t.dump, "SavedFileName"), name);
    EXPECT_NE(t.result.out.find("message \"Error\" \"Can't write the file provided.\" -> OK"),
              std::string::npos)
        << t.result.out;
    // Refused before the walk reads anything beyond the disk check's boot sector and FAT.
    for (const Request& r : t.trace)
      EXPECT_FALSE(r.function == kFnRead && r.Last() > 19) << "read at " << r.First();
    EXPECT_FALSE(fs::exists(name + ".partial"));
    EXPECT_TRUE(fs::is_directory(dir.File("folder")));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
    EXPECT_TRUE(fs::is_symlink(dir.File("to-null")));
  }
  EXPECT_TRUE(dir.Read("disk.img") == demo);
}

TEST(Safety, ASavedImagePathLinkingToAFileWritesThroughTheLink) {
  TempDir dir;
  const Image demo = DemoImage();
  dir.Write("disk.img", demo);
  dir.Write("old.sav", "an earlier file");
  fs::create_symlink(dir.File("old.sav"), dir.File("link.sav"));
  const SaveTry t = SaveTo(dir, "link.sav", false);
  ASSERT_EQ(t.result.exitCode, 0) << t.result.err << t.result.out;
  EXPECT_EQ(t.result.out.find("message"), std::string::npos) << t.result.out;
  EXPECT_TRUE(fs::is_symlink(dir.File("link.sav")));
  const std::string saved = dir.Read("old.sav");
  ASSERT_EQ(saved.size(), SavedImageOf(demo).size());
  EXPECT_EQ(saved.substr(0, 31), SavedImageOf(demo).substr(0, 31));
  // Every sector holding data is the disk's own; the save skipped the free ones (zeros).
  for (int n : UsedSectors(demo))
    EXPECT_EQ(saved.substr(31 + static_cast<std::size_t>(n - 1) * 512, 512), SectorOf(demo, n));
}

TEST(Safety, HelpOpensWithoutAShell) {
  TempDir dir;
  dir.Write("disk.img", DemoImage());
  dir.Write("help.txt", Click(kHelp));
  // The headless platform reports the request instead of handing it to a viewer.
  RunResult r = RunSectorix({"--sim", "disk.img", "--script", "help.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "help\n");
}

}  // namespace
}  // namespace sx::testing::matrix
