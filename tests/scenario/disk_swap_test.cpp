// Marks made on the map of one disk never reach another disk swapped into the drive: the FAT is
// written only when the disk in the drive still has the FAT the marks were made against, and a
// FAT write that failed is not tried again later over whatever disk is in the drive then.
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

namespace sx::testing::matrix {
namespace {

// A quick format of a write-protected disk stops at its first write and says so once. Swapping in
// another, writable disk afterwards and going through the mode tabs and the close writes
// nothing onto it (no FAT of the failed format is written late) and repeats no warning.
TEST(DiskSwapAfterFailedQuickFormat, NoLateFatWriteAndOneWarning) {
  for (const bool usb : {false, true}) {
    SCOPED_TRACE(usb ? "--sim-usb" : "floppy drive");
    TempDir dir;
    const Image demo = DemoImage();
    dir.Write("disk.img", demo);
    dir.Write("other.img", demo);
    dir.Write("plan.txt", "protect\n");
    const std::string script = "autoanswer on\n" + Click(kTabFormat) + Click(kFormatQuick) +
                               PressGo() + "waitidle\ndisk eject\ndisk unprotect\n" +
                               "disk change other.img\n" + Click(kTabScan) + Click(kTabEdit) +
                               Click(kTabFormat) + "wait 500\n";
    dir.Write("script.txt", script);
    std::vector<std::string> args = {"--sim", "disk.img", "--faults",  "plan.txt", "--speed",
                                     "0",     "--trace",  "trace.txt", "--script", "script.txt"};
    if (usb) args.push_back("--sim-usb");
    const RunResult r = RunSectorix(args, dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::vector<Request> trace = ParseTrace(dir.Read("trace.txt"));
    ASSERT_TRUE(std::any_of(trace.begin(), trace.end(), [](const Request& q) {
      return q.function == kFnWrite && q.status == 0x03;
    })) << "the quick format did not meet the protection";
    // Only the disk swapped in is writable: a write that succeeded went onto it.
    EXPECT_FALSE(std::any_of(trace.begin(), trace.end(), [](const Request& q) {
      return (q.function == kFnWrite || q.function == kFnFormat) && q.status == 0;
    }));
    const std::string warning = "\"The disk is write-protected.\"";
    const std::size_t first = r.out.find(warning);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(warning, first + 1), std::string::npos) << r.out;
    EXPECT_TRUE(dir.Read("disk.img") == demo);
  }
}

}  // namespace
}  // namespace sx::testing::matrix
