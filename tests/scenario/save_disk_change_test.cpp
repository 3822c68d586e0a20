// A save that meets a disk change ends failed, in the terminal as in the window: the terminal's
// report takes the engine's outcome, and a change met before the walk (while an earlier image
// is compared with the disk) fails the save as one met by the walk does.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

enum class FrontEnd { kTerminal, kWindow };

struct Case {
  const char* what;
  FrontEnd frontEnd;
  bool earlierImage;  // the file already holds an image of this disk, one sector short
};

// The file the save writes: the terminal's OUT, the window's default name.
const char* Target(FrontEnd frontEnd) {
  return frontEnd == FrontEnd::kTerminal ? "out.sav" : "SCTRX.SAV";
}

// A complete save of the disk but for one unreadable sector, in `target` with its map file.
void WriteEarlierImage(const TempDir& dir, const char* target) {
  dir.Write("earlier.txt", "bad 1500\n");
  const RunResult r =
      RunSectorix({"save", "--quiet", "--retries", "0", "--sim", "disk.img", "--speed", "0",
                   "--faults", "earlier.txt", "--format", "sav", target},
                  dir.Path());
  ASSERT_EQ(r.exitCode, 4) << r.out << r.err;
}

TEST(SaveDiskChange, AChangeAfterSevenRequestsEndsTheSaveFailedInEitherFrontEnd) {
  const Case cases[] = {
      {"terminal, new file: the walk meets it", FrontEnd::kTerminal, false},
      {"terminal, continued: the check of OUT meets it", FrontEnd::kTerminal, true},
      {"window, new file: the walk meets it", FrontEnd::kWindow, false},
      {"window, earlier image: its comparison meets it", FrontEnd::kWindow, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("disk.img", DemoImage());
    if (c.earlierImage) WriteEarlierImage(dir, Target(c.frontEnd));
    dir.Write("plan.txt", "change after 7\n");
    std::vector<std::string> args = {"--sim",    "disk.img", "--speed", "0",
                                     "--faults", "plan.txt", "--trace", "trace.txt"};
    std::string ending;
    if (c.frontEnd == FrontEnd::kTerminal) {
      args.insert(args.begin(), {"save", "--quiet", "--json", "report.json"});
      args.push_back(Target(c.frontEnd));
      const RunResult r = RunSectorix(args, dir.Path());
      EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
      EXPECT_NE(r.out.find("save disk.img: failed"), std::string::npos) << r.out;
      EXPECT_NE(dir.Read("report.json").find("\"outcome\": \"failed\""), std::string::npos)
          << dir.Read("report.json");
      EXPECT_NE(r.err.find("The disk was changed during the save."), std::string::npos) << r.err;
    } else {
      dir.Write("script.txt", "answer OK\n" + Click(kTabRecover) + PressGo() + "waitidle\n");
      args.insert(args.end(), {"--dump", "dump.txt", "--script", "script.txt"});
      const RunResult r = RunSectorix(args, dir.Path());
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("The disk was changed during the save."), std::string::npos) << r.out;
      EXPECT_EQ(DumpField(dir.Read("dump.txt"), "LastEnding"), "failed");
    }
    const std::vector<Request> trace = ParseTrace(dir.Read("trace.txt"));
    ASSERT_TRUE(std::any_of(trace.begin(), trace.end(), [](const Request& q) {
      return q.status == 0x06;
    })) << "no request met the change";
    // A change met before the walk ends the save before it reads a sector of its own: the
    // walk of the disk from track 0 would read sector 1500's side.
    if (c.earlierImage) {
      EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [](const Request& q) {
        return q.Covers(1500);
      })) << "the walk went on after the change";
    }
  }
}

}  // namespace
}  // namespace sx::testing::matrix
