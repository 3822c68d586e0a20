// Marks made on the map of one disk never reach another disk swapped into the drive during the
// operation: the FAT is written at the end only when the disk in the drive still has the FAT the
// marks were made against.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

struct SwapCase {
  const char* what;
  const char* diskEvent;  // the script's disk command in the middle of the scan
  const char* change;     // or the fault plan's change of the same disk
  bool fatWritten;
};

TEST(DiskSwapDuringAScan, MarksReachOnlyTheDiskTheyWereMadeFor) {
  const SwapCase cases[] = {
      {"another disk", "disk change other.img\n", "", false},
      {"the same disk again", "", "change after 20\n", true},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Image demo = DemoImage();
    dir.Write("disk.img", demo);
    dir.Write("other.img", EmptiedImage(demo));
    // Sector 1500 is free on either disk: the scan marks it.
    dir.Write("plan.txt", std::string("bad 1500\n") + c.change);
    std::string script;
    if (!c.fatWritten) script += "answer OK\n";
    script += Click(kScanMarkBad) + PressGo() + "wait 3000\n" + c.diskEvent + "waitidle\n";
    dir.Write("script.txt", script);
    const RunResult r = RunSectorix({"--sim", "disk.img", "--faults", "plan.txt", "--speed", "0",
                                     "--trace", "trace.txt", "--script", "script.txt"},
                                    dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::vector<Request> trace = ParseTrace(dir.Read("trace.txt"));
    ASSERT_TRUE(std::any_of(trace.begin(), trace.end(), [](const Request& q) {
      return q.status == 0x06;
    })) << "the change did not reach the scan";
    const bool fatWritten = std::any_of(trace.begin(), trace.end(), [](const Request& q) {
      return q.function == kFnWrite && q.First() >= 2 && q.Last() <= 19;
    });
    EXPECT_EQ(fatWritten, c.fatWritten);
    EXPECT_EQ(r.out.find("The disk in the drive was changed.") != std::string::npos, !c.fatWritten)
        << r.out;
    const Image after = dir.Read("disk.img");
    // The --sim image is the disk the scan started on.
    EXPECT_EQ(BadMarkedSectors(after).count(1500), c.fatWritten ? 1u : 0u);
    if (!c.fatWritten) {
      EXPECT_TRUE(after == demo);
    }
    EXPECT_TRUE(FatCopiesAgree(after));
  }
}

}  // namespace
}  // namespace sx::testing::matrix
