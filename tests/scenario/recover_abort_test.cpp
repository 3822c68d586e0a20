// RECOVER with LOAD and a disk that cannot be read: Abort to "Error Reading Disk" ends the whole
// operation with nothing written, Retry asks again, Ignore goes on to the load, which then asks
// about data on the disk since a disk whose boot sector cannot be read is all data.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

std::vector<std::string> Messages(const std::string& out) {
  std::vector<std::string> shown;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("message ", 0) == 0) shown.push_back(line);
  return shown;
}

TEST(RecoverLoadAfterAFailedDiskCheck, WritesNothingUnlessTheUserGoesOn) {
  struct Case {
    const char* what;
    const char* plan;
    std::vector<std::string> answers;
    std::vector<std::string> messages;  // substrings, in order
  };
  const std::string readError = "\"Error Reading Disk\"";
  const Case cases[] = {
      {"abort", "nodisk\n", {"Abort"}, {readError + " -> Abort"}},
      {"retry, then abort",
       "nodisk\n",
       {"Retry", "Abort"},
       {readError + " -> Retry", readError + " -> Abort"}},
      // An ignored unreadable boot sector leaves the disk's layout unknown: all data, so the
      // load asks about the data on it (the reload that follows keeps that map).
      {"ignore, then cancel the load",
       "bad 1\nbad 2\nbad 11\n",
       {"Ignore", "OK", "Cancel"},
       {readError + " -> Ignore", "This disk has no FAT12 file system that Sectorix knows.",
        "Loading image with data on floppy disk.\\r\\nOK to continue?\" -> Cancel"}},
  };
  const Image disk = EmptiedImage(DemoImage());  // no file: only the unread FAT prompts asking
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("disk.img", disk);
    dir.Write("SCTRX.SAV", SavedImageOf(DemoImage()));
    dir.Write("plan.txt", c.plan);
    std::string script;
    for (const std::string& a : c.answers)
      script += "answer " + a + "\n";
    script += Click(kTabRecover) + Click(kRecoverLoad) + PressGo() + "waitidle\n";
    dir.Write("script.txt", script);
    const RunResult r = RunSectorix({"--sim", "disk.img", "--faults", "plan.txt", "--speed", "0",
                                     "--trace", "trace.txt", "--script", "script.txt"},
                                    dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const auto shown = Messages(r.out);
    ASSERT_EQ(shown.size(), c.messages.size()) << r.out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_NE(shown[i].find(c.messages[i]), std::string::npos) << shown[i];
    }
    const auto trace = ParseTrace(dir.Read("trace.txt"));
    EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [](const Request& q) {
      return q.function == kFnWrite || q.function == kFnFormat;
    }));
    EXPECT_TRUE(dir.Read("disk.img") == disk);
  }
}

}  // namespace
}  // namespace sx::testing::matrix
