// A raw image the user may only read is a write-protected disk: SCAN and SAVE work, a write
// answers 3 (write protected) on both paths, the scan that writes stops at its first write with
// "The disk is write-protected.", and nothing is written back. Run as an unprivileged user,
// since file modes do not bind root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

struct Way {
  const char* name;
  std::vector<std::string> drive;
};

TEST(ReadOnlyImage, IsAWriteProtectedDiskThatScansAndSaves) {
  const Way ways[] = {{"volume", {"ro.img"}},
                      {"sim", {"--sim", "ro.img"}},
                      {"sim-usb", {"--sim", "ro.img", "--sim-usb"}}};
  const Image demo = DemoImage();
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TempDir dir;
    dir.Write("ro.img", demo);
    ASSERT_EQ(chmod(dir.File("ro.img").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);  // the save file and the trace go here
    // SCAN with write and read, then SAVE.
    dir.Write("script.txt", "answer OK\n" + Click(kScanWriteRead) + PressGo() + "waitidle\n" +
                                Click(kTabRecover) + PressGo() + "waitidle\n");
    std::vector<std::string> args = way.drive;
    for (const char* a : {"--speed", "0", "--trace", "trace.txt", "--script", "script.txt"})
      args.push_back(a);
    const RunResult run = RunSectorixUnprivileged(args, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::string warning = "message \"Error\" \"The disk is write-protected.\" -> OK";
    const std::size_t first = run.out.find("message ");
    EXPECT_EQ(run.out.find(warning), first) << run.out;
    EXPECT_EQ(run.out.find("message ", first + 1), std::string::npos) << run.out;
    EXPECT_TRUE(dir.Read("ro.img") == demo) << "the read-only image changed";
    EXPECT_TRUE(dir.Read("SCTRX.SAV") == SavedImageOf(demo)) << "the save is not the disk";

    std::set<int> readStatuses;
    std::vector<Request> writes;
    const std::vector<Request> trace = ParseTrace(dir.Read("trace.txt"));
    for (const Request& r : trace) {
      if (r.function == kFnRead) readStatuses.insert(r.status);
      if (r.function == kFnWrite || r.function == kFnFormat) writes.push_back(r);
    }
    EXPECT_EQ(readStatuses, std::set<int>{0});
    // The scan's first write, refused, was its last.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].status, 0x03);
    EXPECT_EQ(writes[0].First(), 1);
  }
}

}  // namespace
}  // namespace sx::testing::matrix
